#pragma once
// The handle to the running shell, passed to setup, to worker threads and to page
// commands: the built-in configuration, the windows and web views, the dialog service,
// the run time and the data folder.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "base/icon_image.h"
#include "base/result.h"
#include "config/app_context.h"
#include "shell/async_runtime.h"
#include "shell/component.h"
#include "shell/dialog.h"
#include "shell/event_loop.h"
#include "shell/webview.h"
#include "shell/window.h"
#include "shell/window_builder.h"

namespace corvela {

class Shell {
  public:
    virtual ~Shell() = default;

    // The application context the shell was built with; nothing writes it.
    virtual const AppContext& context() const = 0;
    const AppSettings& settings() const { return context().settings; }
    const PackageIdentity& package_identity() const { return context().package; }
    const std::optional<IconImage>& default_window_icon() const {
        return context().default_window_icon;
    }

    virtual EventLoop& event_loop() = 0;
    bool post_to_event_loop(std::function<void()> task) {
        return event_loop().post(std::move(task));
    }

    // Windows and web views by label; none when there is no such one (any more).
    virtual std::shared_ptr<WebView> find_webview(std::string_view label) const = 0;
    virtual std::shared_ptr<Window> find_window(std::string_view label) const = 0;

    // A builder carrying the entry's window and web-view settings. Fails when the entry
    // names a parent window that does not exist.
    virtual Result<WindowBuilder> window_builder(const WindowSettings& entry) = 0;
    // Creates the window and its web view, which starts loading the entry's start page.
    // Runs on the event-loop thread (posted and waited for from elsewhere).
    virtual Result<MainWindow> build_window(WindowBuilder builder) = 0;

    virtual DialogService& dialog_service() = 0;
    virtual AsyncRuntime& runtime() = 0;

    // A registered component by name, or none.
    virtual std::shared_ptr<Component> component(std::string_view name) const = 0;

    // The user's data directory (XDG_DATA_HOME when set, else ~/.local/share) joined with
    // the identifier; created when missing. The web view's profile lives there too.
    virtual Result<std::filesystem::path> app_data_folder() const = 0;
};

using ShellHandle = std::shared_ptr<Shell>;

}  // namespace corvela
