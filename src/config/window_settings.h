#pragma once
// One window entry: the window and the web view in it, with the reader that turns a JSON
// object into an entry.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/url.h"

namespace corvela {

// The start page of a window's web view.
struct WindowUrl {
    enum class Kind { External, App, Custom };
    Kind kind = Kind::App;
    std::optional<Url> url;  // External (http or https) and Custom (any other scheme)
    std::string app_path;    // App: a path within the built-in pages

    static WindowUrl external(Url url);
    static WindowUrl custom(Url url);
    static WindowUrl app(std::string path);

    friend bool operator==(const WindowUrl&, const WindowUrl&) = default;
};

struct LogicalPosition {
    double x = 0;
    double y = 0;
    friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// Keeps a window inside the screen: on its own, or with a margin.
using PreventOverflow = std::variant<bool, LogicalSize>;

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

enum class WindowTheme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<std::string> state;
    std::optional<double> radius;
    std::optional<Color> color;
    std::optional<bool> interactive;
    friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

// The title a window gets when its entry names none.
inline constexpr std::string_view kDefaultWindowTitle = "";

// Sizes and positions are logical pixels.
struct WindowSettings {
    std::string label = "main";
    bool create = true;
    WindowUrl url = WindowUrl::app("index.html");
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<PreventOverflow> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = std::string(kDefaultWindowTitle);
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_classname;
    bool no_redirection_bitmap = false;
    std::optional<WindowTheme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    std::optional<LogicalPosition> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<WindowEffects> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;  // the label of another window
    std::optional<Url> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    std::optional<bool> devtools;
    std::optional<Color> background_color;
    std::optional<BackgroundThrottling> background_throttling;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<std::string> data_directory;
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
    bool limit_navigations_to_app_bound_domains = false;
    std::optional<std::string> activity_name;
    std::optional<std::string> created_by_activity_name;
    std::optional<std::string> requested_by_scene_identifier;
    bool general_autofill_enabled = true;

    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// Every key a window entry accepts, names and aliases: 101 in all.
const std::vector<std::string_view>& window_settings_keys();

// Reads an entry from a JSON object. Absent keys keep their defaults. Fails on a key that
// is not accepted (the error lists every accepted key), on a key given twice (also once
// by name and once by alias) and on a value of the wrong type.
Result<WindowSettings> read_window_settings(const nlohmann::json& object);

// The same from JSON text, which also refuses a key written twice in one object (a
// parsed JSON object would silently keep only one of them).
Result<WindowSettings> read_window_settings_text(std::string_view text);

// The program's own window: the service's login page, titled "Corvela", 1280 x 820 and at
// least 900 x 600, centred, maximised, without developer tools, and not opened by the
// shell on its own.
Result<WindowSettings> main_window_settings();

}  // namespace corvela
