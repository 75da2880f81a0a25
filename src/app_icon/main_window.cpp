/*
 * Looks up the web view labelled "main" and reaches its window, then sets that window's caption; a
 * missing link at any step gives no window, and nothing is set.
 */
#include "app_icon/main_window.h"

#include "shell/shell.h"

namespace corvela::app_icon {

std::optional<MainWindow> main_webview_window(const Shell& shell) {
    auto webview = shell.find_webview("main");
    if (!webview) return std::nullopt;
    auto window = webview->window();
    if (!window) return std::nullopt;
    auto own = window->webview();
    // The window's own web view must carry the window's label, so a "main" web view hosted in some
    // other window is not taken as the main window.
    if (!own || own->label() != window->label()) return std::nullopt;
    return MainWindow{window, own};
}

void set_main_window_title(const Shell& shell, const std::string& title) {
    if (auto main = main_webview_window(shell)) (void)main->window->set_title(title);
}

}  // namespace corvela::app_icon
