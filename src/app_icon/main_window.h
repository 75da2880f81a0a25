#pragma once
// The program's main window as the branding work finds it.

#include <optional>
#include <string>

#include "shell/webview.h"

namespace corvela {
class Shell;
}

namespace corvela::app_icon {

// The window labelled "main" with its web view, when the web view labelled "main" exists and
// its window hosts a web view carrying the window's own label; otherwise none.
std::optional<MainWindow> main_webview_window(const Shell& shell);

// Sets the main window's caption when the window exists; failures are ignored.
void set_main_window_title(const Shell& shell, const std::string& title);

}  // namespace corvela::app_icon
