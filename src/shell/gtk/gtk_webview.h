#pragma once
// The web view of a shell window (a WebKitWebView): the shell's scripts and settings, the
// command bridge, and the handlers that the program's policies answer.
//
// The native widget is touched on the event-loop thread only. The C++ object outlives its
// widget: once the widget is destroyed its pointer is cleared.

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/gtk_event_loop.h"
#include "shell/gtk/gtk_window.h"
#include "shell/webview.h"
#include "shell/window_builder.h"

namespace corvela::gtk {

class GtkShell;

class GtkShellWebView : public WebView, public std::enable_shared_from_this<GtkShellWebView> {
  public:
    GtkShellWebView(std::shared_ptr<GtkShell> shell, std::string label,
                    const WindowBuilder& builder);

    const std::string& label() const override { return label_; }
    std::shared_ptr<Window> window() const override { return window_.lock(); }
    Result<Url> current_url() const override;
    Status set_permission_state(std::string origin, PermissionKind kind,
                                PermissionAnswer state) override;

    // Creates the WebKitWebView with the shell's scripts and the builder's settings.
    GtkWidget* create(WebKitWebContext* context, const WindowBuilder& builder);
    void attach(std::shared_ptr<GtkShellWindow> window) { window_ = window; }
    void load(const WindowUrl& url);
    void widget_destroyed();

  private:
    void filter_ready();
    void start_load(const std::string& address);
    void connect_signals(WebKitUserContentManager* content);
    void on_uri_changed();
    void on_load_changed(WebKitLoadEvent event);
    gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    gboolean on_load_failed(const char* uri, GError* error);
    GtkWidget* on_create(WebKitNavigationAction* action);
    gboolean on_permission_request(WebKitPermissionRequest* request);
    gboolean on_query_permission_state(WebKitPermissionStateQuery* query);
    void on_bridge_message(JSCValue* value, WebKitScriptMessageReply* reply);
    std::optional<PermissionAnswer> stored_permission(const std::string& origin,
                                                      PermissionKind kind) const;

    std::weak_ptr<GtkShell> shell_;
    GtkEventLoop& loop_;
    std::string label_;
    std::weak_ptr<GtkShellWindow> window_;
    WebKitWebView* view_ = nullptr;
    std::shared_ptr<GtkShellWebView> alive_;
    PageLoadHandler page_load_;
    NavigationHandler navigation_;
    NewWindowHandler new_window_;
    PermissionRequestHandler permission_request_;
    // The first load waits until the main-frame rule list is in place.
    bool filter_pending_ = false;
    std::optional<std::string> pending_load_;
    // The main frame's addresses since the last load ended: where a redirect led.
    std::vector<std::string> uris_during_load_;
    mutable std::mutex permissions_mutex_;
    std::map<std::pair<std::string, PermissionKind>, PermissionAnswer> permissions_;
};

}  // namespace corvela::gtk
