#pragma once
// Handles of web views and the values their handlers exchange with the shell.

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "base/url.h"

namespace corvela {

class Window;

enum class LoadStage { Started, Finished };

enum class PermissionKind { Microphone, Camera, Other };

// Default leaves the request to the web engine's own handling.
enum class PermissionAnswer { Allow, Deny, Default };

// Allow lets the engine open the page in a popup of its own; Deny opens nothing.
enum class NewWindowAnswer { Allow, Deny };

class WebView {
  public:
    virtual ~WebView() = default;

    virtual const std::string& label() const = 0;

    // The window that hosts this web view, or none once it is gone.
    virtual std::shared_ptr<Window> window() const = 0;

    // The address of the page shown. Answered at once on the event-loop thread; from other
    // threads the request is posted and waited for. Fails when the loop is gone, the web
    // view is gone, or the address does not parse.
    virtual Result<Url> current_url() const = 0;

    // Records a permission state for an origin ("https://host") in the web view's profile,
    // so the engine answers requests and queries of that origin without asking the
    // permission-request handler.
    virtual Status set_permission_state(std::string origin, PermissionKind kind,
                                        PermissionAnswer state) = 0;
};

// A window together with its web view; the program's `main` window is one.
struct MainWindow {
    std::shared_ptr<Window> window;
    std::shared_ptr<WebView> webview;
};

// Handlers given to the window builder. All run on the event-loop thread.
using PageLoadHandler =
    std::function<void(const std::shared_ptr<WebView>& webview, const Url& url, LoadStage stage)>;
// True lets the navigation proceed; false cancels it.
using NavigationHandler = std::function<bool(const Url& target)>;
using NewWindowHandler = std::function<NewWindowAnswer(const Url& target)>;
using PermissionRequestHandler =
    std::function<PermissionAnswer(const std::shared_ptr<WebView>& webview, PermissionKind kind)>;

}  // namespace corvela
