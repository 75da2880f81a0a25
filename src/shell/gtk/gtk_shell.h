/*
 * Declares the GTK shell, which implements Shell, owns the event loop, dialog service, command
 * router and web context, and keeps the open windows by label.
 */
#pragma once
// The GTK 3 + WebKitGTK shell: the application, its windows and web views.

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/application.h"
#include "shell/command_router.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_dialog_service.h"
#include "shell/gtk/gtk_event_loop.h"
#include "shell/shell.h"

namespace corvela::gtk {

class GtkShellWindow;
class GtkShellWebView;

class GtkShell : public Shell, public std::enable_shared_from_this<GtkShell> {
  public:
    GtkShell(AppContext context, ApplicationBuilder parts);

    // Shell
    const AppContext& context() const override { return context_; }
    EventLoop& event_loop() override { return loop_; }
    std::shared_ptr<WebView> find_webview(std::string_view label) const override;
    std::shared_ptr<Window> find_window(std::string_view label) const override;
    Result<WindowBuilder> window_builder(const WindowSettings& entry) override;
    Result<MainWindow> build_window(WindowBuilder builder) override;
    DialogService& dialog_service() override { return dialogs_; }
    AsyncRuntime& runtime() override { return AsyncRuntime::shared(); }
    std::shared_ptr<Component> component(std::string_view name) const override;
    Result<std::filesystem::path> app_data_folder() const override;

    // For the backend's windows and web views.
    GtkEventLoop& loop() { return loop_; }
    const std::string& bridge_key() const { return bridge_key_; }
    const CommandRouter& router() const { return router_; }
    // The components' page scripts, in registration order.
    std::vector<InitScript> component_scripts() const;
    void emit_window_event(const std::shared_ptr<Window>& window, WindowEvent& event);
    void forget_window(const std::string& label);
    Status init_components();
    // Opens every entry that asks to be opened by the shell, then runs setup.
    void start();

  private:
    // Must run on the loop thread: build_window reaches it through post_and_wait, and start
    // already runs there.
    Result<MainWindow> build_window_on_loop(WindowBuilder builder);
    Result<WebKitWebContext*> web_context();

    AppContext context_;
    ApplicationBuilder parts_;
    GtkEventLoop loop_;
    GtkDialogService dialogs_;
    CommandRouter router_;
    std::string bridge_key_;
    // Empty until the first window is built, then passed to each web view the shell creates.
    GObjectPtr<WebKitWebContext> web_context_;

    // Mutable so that the const lookups can lock it; it guards windows_.
    mutable std::mutex windows_mutex_;
    // std::less<> lets find_window look up a string_view label without building a string.
    std::map<std::string, std::shared_ptr<GtkShellWindow>, std::less<>> windows_;
};

}  // namespace corvela::gtk
