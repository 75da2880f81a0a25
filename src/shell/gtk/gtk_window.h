#pragma once
// A shell window (a GtkWindow), which holds one web view (gtk_webview.h).
//
// The native widgets are touched on the event-loop thread only. The C++ objects outlive
// their widgets: once a widget is destroyed its pointer is cleared and operations fail.

#include <webkit2/webkit2.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "shell/gtk/gtk_event_loop.h"
#include "shell/webview.h"
#include "shell/window.h"
#include "shell/window_builder.h"

namespace corvela::gtk {

class GtkShell;
class GtkShellWebView;

class GtkShellWindow : public Window, public std::enable_shared_from_this<GtkShellWindow> {
  public:
    GtkShellWindow(std::shared_ptr<GtkShell> shell, std::string label);

    const std::string& label() const override { return label_; }
    Status show() override;
    Status maximize() override;
    Status focus() override;
    Status set_title(std::string title) override;
    Status set_icon(IconImage icon) override;
    Status destroy() override;
    std::shared_ptr<WebView> webview() const override;
    std::shared_ptr<Shell> shell() const override;

    // Creates the widgets from the builder's settings (loop thread).
    void create(const WindowBuilder& builder, GtkWidget* view,
                std::shared_ptr<GtkShellWebView> webview);
    GtkWindow* widget() const { return window_; }

  private:
    // Runs `operation` on the loop thread with the live window: at once there, posted
    // from elsewhere.
    Status on_loop(std::function<void(GtkWindow*)> operation);
    void connect_signals();
    void emit(WindowEventKind kind);
    bool on_delete();
    void on_destroyed();

    std::weak_ptr<GtkShell> shell_;
    GtkEventLoop& loop_;
    std::string label_;
    GtkWindow* window_ = nullptr;
    std::shared_ptr<GtkShellWindow> alive_;  // keeps this object while the widget exists
    mutable std::mutex webview_mutex_;
    std::shared_ptr<GtkShellWebView> webview_;
    int last_x_ = 0, last_y_ = 0, last_width_ = 0, last_height_ = 0;
};

}  // namespace corvela::gtk
