#pragma once
// What the shell needs to create one window with its web view: the window entry plus the
// program's overrides and handlers. Plain data, so a fake shell can inspect what it got.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/icon_image.h"
#include "config/window_settings.h"
#include "shell/webview.h"

namespace corvela {

struct InitScript {
    std::string source;
    bool main_frame_only = true;
};

class WindowBuilder {
  public:
    explicit WindowBuilder(WindowSettings entry) : settings(std::move(entry)) {}

    WindowBuilder& visible(bool shown) {
        settings.visible = shown;
        return *this;
    }
    // Background of both the window and its web view, shown until the first paint.
    WindowBuilder& background_color(Color color) {
        settings.background_color = color;
        return *this;
    }
    WindowBuilder& on_page_load(PageLoadHandler handler) {
        page_load = std::move(handler);
        return *this;
    }
    // Runs at the start of every document, after the shell's own scripts.
    WindowBuilder& initialization_script(std::string source, bool main_frame_only) {
        init_scripts.push_back({std::move(source), main_frame_only});
        return *this;
    }
    WindowBuilder& on_navigation(NavigationHandler handler) {
        navigation = std::move(handler);
        return *this;
    }
    WindowBuilder& on_new_window(NewWindowHandler handler) {
        new_window = std::move(handler);
        return *this;
    }
    WindowBuilder& on_permission_request(PermissionRequestHandler handler) {
        permission_request = std::move(handler);
        return *this;
    }
    // Keeps the main frame's http(s) pages on these hosts: the engine stops a page of any
    // other host before anything is sent, and hands the address to the navigation handler.
    // Child frames may still load from anywhere.
    WindowBuilder& main_frame_hosts(std::vector<std::string> hosts) {
        main_frame_only_hosts = std::move(hosts);
        return *this;
    }
    // Without one, the window gets the application's default window icon.
    WindowBuilder& icon(IconImage picture) {
        own_icon = std::move(picture);
        return *this;
    }

    WindowSettings settings;
    std::vector<InitScript> init_scripts;
    PageLoadHandler page_load;
    NavigationHandler navigation;
    NewWindowHandler new_window;
    PermissionRequestHandler permission_request;
    std::optional<IconImage> own_icon;
    std::optional<std::vector<std::string>> main_frame_only_hosts;
};

}  // namespace corvela
