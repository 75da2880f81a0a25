/*
 * Turns one JSON object into a WindowSettings entry, and builds the program's own main-window
 * entry. Overloaded read_value functions each check one JSON form and write into an out parameter,
 * returning an error that names the expected and found kinds. read_choice and read_record build on
 * them for enumerations and small objects, and templates for optional and vector wrap any of them.
 * kWindowFields maps every accepted key and alias to a member reader, and read_window_settings
 * looks each key up, refuses unknown and repeated ones, and stops at the first failing value. Each
 * outer level prefixes its key to an inner error, so a message carries the path to the bad value.
 */
#include "config/window_settings.h"

#include <algorithm>
#include <initializer_list>

#include "config/app_settings.h"
#include "config/build_settings.h"
#include "config/json_text.h"

namespace corvela {

using nlohmann::json;

// The three factories keep the pairing that read_value for WindowUrl relies on: External and
// Custom carry a parsed Url and an empty app_path, while App carries only the path and no Url.
WindowUrl WindowUrl::external(Url url) {
    return {Kind::External, std::move(url), {}};
}
WindowUrl WindowUrl::custom(Url url) {
    return {Kind::Custom, std::move(url), {}};
}
WindowUrl WindowUrl::app(std::string path) {
    return {Kind::App, std::nullopt, std::move(path)};
}

namespace {

// Names a value's JSON kind with its article so it fits inside messages such as "expected a
// number, found a string"; the three numeric storage types all read as "a number".
std::string json_kind(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return "a number";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

// Every type mismatch below goes through here, so these messages share the form "expected <what>,
// found <kind>".
Status wrong_type(const json& value, std::string_view expected) {
    return Err("expected " + std::string(expected) + ", found " + json_kind(value));
}

// One reader per value form; optional values also accept null for "absent".

Status read_value(const json& value, bool& out) {
    if (!value.is_boolean()) return wrong_type(value, "a boolean");
    out = value.get<bool>();
    return {};
}

Status read_value(const json& value, double& out) {
    // Integer JSON numbers pass is_number too and are converted, so 800 and 800.0 both read as
    // 800.0.
    if (!value.is_number()) return wrong_type(value, "a number");
    out = value.get<double>();
    return {};
}

Status read_value(const json& value, std::string& out) {
    if (!value.is_string()) return wrong_type(value, "a string");
    out = value.get<std::string>();
    return {};
}

Status read_value(const json& value, std::uint8_t& out) {
    // Range checks go through int64 before narrowing, so 256 and -1 fail rather than wrapping; 2.0
    // fails as well because a float is not a JSON integer.
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
        value.get<std::int64_t>() > 255) {
        return wrong_type(value, "an integer from 0 to 255");
    }
    out = static_cast<std::uint8_t>(value.get<std::int64_t>());
    return {};
}

Status read_value(const json& value, Url& out) {
    if (!value.is_string()) return wrong_type(value, "a URL string");
    auto url = Url::parse(value.get<std::string>());
    // A string that Url::parse refuses fails here with the raw text quoted; unlike WindowUrl,
    // there is no fallback to a path.
    if (!url) return Err("\"" + value.get<std::string>() + "\" is not an absolute URL");
    out = std::move(*url);
    return {};
}

// Absolute http(s) URLs load from the network, other absolute URLs use their own scheme,
// and anything else is a path within the built-in pages.
Status read_value(const json& value, WindowUrl& out) {
    if (!value.is_string()) return wrong_type(value, "a URL or path string");
    const std::string text = value.get<std::string>();
    // Whether the text parses as a URL decides the kind: "index.html" does not parse and becomes
    // an App path, a parsed http or https URL is External, and a parsed URL with any other scheme
    // is Custom.
    auto url = Url::parse(text);
    if (!url) {
        out = WindowUrl::app(text);
    } else if (url->scheme() == "https" || url->scheme() == "http") {
        out = WindowUrl::external(std::move(*url));
    } else {
        out = WindowUrl::custom(std::move(*url));
    }
    return {};
}

// Tries the choices in order and takes the first exact, case-sensitive match. The expected list
// grows as non-matching choices are passed, so it is complete only when nothing matched, which is
// the only time it is used. For {light, dark} and "Dark" the error is: unknown value "Dark",
// expected one of "light", "dark". A non-string gives: expected one of "light", "dark", found a
// number.
template <class Enum>
Status read_choice(const json& value, Enum& out,
                   std::initializer_list<std::pair<std::string_view, Enum>> choices) {
    std::string expected;
    for (const auto& [text, choice] : choices) {
        if (value.is_string() && value.get<std::string>() == text) {
            out = choice;
            return {};
        }
        expected += (expected.empty() ? "one of \"" : ", \"") + std::string(text) + "\"";
    }
    if (!value.is_string()) return wrong_type(value, expected);
    return Err("unknown value \"" + value.get<std::string>() + "\", expected " + expected);
}

Status read_value(const json& value, WindowTheme& out) {
    return read_choice(value, out, {{"light", WindowTheme::Light}, {"dark", WindowTheme::Dark}});
}

Status read_value(const json& value, TitleBarStyle& out) {
    return read_choice(value, out,
                       {{"visible", TitleBarStyle::Visible},
                        {"transparent", TitleBarStyle::Transparent},
                        {"overlay", TitleBarStyle::Overlay}});
}

Status read_value(const json& value, BackgroundThrottling& out) {
    return read_choice(value, out,
                       {{"disabled", BackgroundThrottling::Disabled},
                        {"suspend", BackgroundThrottling::Suspend},
                        {"throttle", BackgroundThrottling::Throttle}});
}

Status read_value(const json& value, ScrollBarStyle& out) {
    return read_choice(
        value, out,
        {{"default", ScrollBarStyle::Default}, {"fluentOverlay", ScrollBarStyle::FluentOverlay}});
}

// These must be declared before the record readers and the field table that instantiate them for
// optional and vector members; the definitions follow further down.
template <class T>
Status read_value(const json& value, std::optional<T>& out);
template <class T>
Status read_value(const json& value, std::vector<T>& out);

// Reads an object whose keys are all known, each at most once (a parsed object holds
// each key once already).
template <class Record>
Status read_record(
    const json& value, Record& out,
    std::initializer_list<std::pair<std::string_view, Status (*)(const json&, Record&)>> fields) {
    if (!value.is_object()) return wrong_type(value, "an object");
    // Keys are taken in the object's own order. The first unknown key or failing value ends the
    // read and leaves out partly written. For {"x": 1, "y": "a"} the error is: `y`: expected a
    // number, found a string.
    for (const auto& [key, item] : value.items()) {
        auto field = std::find_if(fields.begin(), fields.end(),
                                  [&key](const auto& f) { return f.first == key; });
        if (field == fields.end()) return Err("unknown field `" + key + "`");
        if (auto read = field->second(item, out); !read) {
            return Err("`" + key + "`: " + read.error());
        }
    }
    return {};
}

// Adapts a member pointer to the plain function-pointer shape the record and field tables hold,
// choosing the read_value overload by the member's type.
template <auto Member, class Record>
Status read_member(const json& value, Record& record) {
    return read_value(value, record.*Member);
}

Status read_value(const json& value, LogicalPosition& out) {
    return read_record<LogicalPosition>(
        value, out,
        {{"x", read_member<&LogicalPosition::x>}, {"y", read_member<&LogicalPosition::y>}});
}

Status read_value(const json& value, LogicalSize& out) {
    return read_record<LogicalSize>(value, out,
                                    {{"width", read_member<&LogicalSize::width>},
                                     {"height", read_member<&LogicalSize::height>}});
}

// A boolean, or a margin given by width and height.
Status read_value(const json& value, PreventOverflow& out) {
    if (value.is_boolean()) {
        out = value.get<bool>();
        return {};
    }
    if (!value.is_object()) return wrong_type(value, "a boolean or a margin object");
    LogicalSize margin;
    // A margin object goes through the LogicalSize reader, so only width and height are accepted,
    // and either may be omitted and stay 0.
    if (auto read = read_value(value, margin); !read) return read;
    out = margin;
    return {};
}

// [red, green, blue] or [red, green, blue, alpha], each 0 to 255.
Status read_value(const json& value, Color& out) {
    if (!value.is_array() || value.size() < 3 || value.size() > 4) {
        return wrong_type(value, "an array of 3 or 4 colour components");
    }
    std::uint8_t* parts[] = {&out.red, &out.green, &out.blue, &out.alpha};
    // Resetting alpha before the loop makes a three-element array opaque even if out held another
    // alpha; with four elements the loop overwrites it.
    out.alpha = 255;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A failing component returns at once, leaving the earlier components already written into
        // out.
        if (auto read = read_value(value[i], *parts[i]); !read) return read;
    }
    return {};
}

Status read_value(const json& value, WindowEffects& out) {
    return read_record<WindowEffects>(value, out,
                                      {{"effects", read_member<&WindowEffects::effects>},
                                       {"state", read_member<&WindowEffects::state>},
                                       {"radius", read_member<&WindowEffects::radius>},
                                       {"color", read_member<&WindowEffects::color>},
                                       {"interactive", read_member<&WindowEffects::interactive>}});
}

Status read_value(const json& value, std::array<std::uint8_t, 16>& out) {
    // Exactly 16 elements, each read by the byte reader, so every element must be an integer from
    // 0 to 255.
    if (!value.is_array() || value.size() != out.size()) {
        return wrong_type(value, "an array of 16 bytes");
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (auto read = read_value(value[i], out[i]); !read) return read;
    }
    return {};
}

template <class T>
Status read_value(const json& value, std::optional<T>& out) {
    // JSON null clears the optional. Anything else is read into a fresh default T and assigned
    // only on success, so a failed read leaves out as it was.
    if (value.is_null()) {
        out.reset();
        return {};
    }
    T inner{};
    if (auto read = read_value(value, inner); !read) return read;
    out = std::move(inner);
    return {};
}

template <class T>
Status read_value(const json& value, std::vector<T>& out) {
    if (!value.is_array()) return wrong_type(value, "an array");
    // Clearing first makes a successful read replace the old contents rather than append; a
    // failing element returns with out holding only the elements before it.
    out.clear();
    for (const json& item : value) {
        T inner{};
        if (auto read = read_value(item, inner); !read) return read;
        out.push_back(std::move(inner));
    }
    return {};
}

// One row of the key table: the accepted name, any other spellings of it, and the reader for the
// matching WindowSettings member.
struct WindowField {
    std::string_view name;
    std::initializer_list<std::string_view> aliases;
    Status (*read)(const json&, WindowSettings&);
};

// Fixes Record to WindowSettings so each table row needs only the member pointer.
template <auto Member>
constexpr auto field = read_member<Member, WindowSettings>;

using W = WindowSettings;

// Every key of a window entry, in order, with its aliases.
const WindowField kWindowFields[] = {
    {"label", {}, field<&W::label>},
    {"create", {}, field<&W::create>},
    {"url", {}, field<&W::url>},
    {"userAgent", {"user-agent"}, field<&W::user_agent>},
    {"dragDropEnabled", {"drag-drop-enabled"}, field<&W::drag_drop_enabled>},
    {"center", {}, field<&W::center>},
    {"x", {}, field<&W::x>},
    {"y", {}, field<&W::y>},
    {"width", {}, field<&W::width>},
    {"height", {}, field<&W::height>},
    {"minWidth", {"min-width"}, field<&W::min_width>},
    {"minHeight", {"min-height"}, field<&W::min_height>},
    {"maxWidth", {"max-width"}, field<&W::max_width>},
    {"maxHeight", {"max-height"}, field<&W::max_height>},
    {"preventOverflow", {"prevent-overflow"}, field<&W::prevent_overflow>},
    {"resizable", {}, field<&W::resizable>},
    {"maximizable", {}, field<&W::maximizable>},
    {"minimizable", {}, field<&W::minimizable>},
    {"closable", {}, field<&W::closable>},
    {"title", {}, field<&W::title>},
    {"fullscreen", {}, field<&W::fullscreen>},
    {"focus", {}, field<&W::focus>},
    {"focusable", {}, field<&W::focusable>},
    {"transparent", {}, field<&W::transparent>},
    {"maximized", {}, field<&W::maximized>},
    {"visible", {}, field<&W::visible>},
    {"decorations", {}, field<&W::decorations>},
    {"alwaysOnBottom", {"always-on-bottom"}, field<&W::always_on_bottom>},
    {"alwaysOnTop", {"always-on-top"}, field<&W::always_on_top>},
    {"visibleOnAllWorkspaces", {"visible-on-all-workspaces"}, field<&W::visible_on_all_workspaces>},
    {"contentProtected", {"content-protected"}, field<&W::content_protected>},
    {"skipTaskbar", {"skip-taskbar"}, field<&W::skip_taskbar>},
    {"windowClassname", {}, field<&W::window_classname>},
    {"noRedirectionBitmap", {"no-redirection-bitmap"}, field<&W::no_redirection_bitmap>},
    {"theme", {}, field<&W::theme>},
    {"titleBarStyle", {"title-bar-style"}, field<&W::title_bar_style>},
    {"trafficLightPosition", {"traffic-light-position"}, field<&W::traffic_light_position>},
    {"hiddenTitle", {"hidden-title"}, field<&W::hidden_title>},
    {"acceptFirstMouse", {"accept-first-mouse"}, field<&W::accept_first_mouse>},
    {"tabbingIdentifier", {"tabbing-identifier"}, field<&W::tabbing_identifier>},
    {"additionalBrowserArgs", {"additional-browser-args"}, field<&W::additional_browser_args>},
    {"shadow", {}, field<&W::shadow>},
    {"windowEffects", {"window-effects"}, field<&W::window_effects>},
    {"incognito", {}, field<&W::incognito>},
    {"parent", {}, field<&W::parent>},
    {"proxyUrl", {"proxy-url"}, field<&W::proxy_url>},
    {"zoomHotkeysEnabled", {"zoom-hotkeys-enabled"}, field<&W::zoom_hotkeys_enabled>},
    {"browserExtensionsEnabled",
     {"browser-extensions-enabled"},
     field<&W::browser_extensions_enabled>},
    {"useHttpsScheme", {"use-https-scheme"}, field<&W::use_https_scheme>},
    {"devtools", {}, field<&W::devtools>},
    {"backgroundColor", {"background-color"}, field<&W::background_color>},
    {"backgroundThrottling", {"background-throttling"}, field<&W::background_throttling>},
    {"javascriptDisabled", {"javascript-disabled"}, field<&W::javascript_disabled>},
    {"allowLinkPreview", {"allow-link-preview"}, field<&W::allow_link_preview>},
    {"disableInputAccessoryView",
     {"disable-input-accessory-view", "disable_input_accessory_view"},
     field<&W::disable_input_accessory_view>},
    {"dataDirectory", {"data-directory"}, field<&W::data_directory>},
    {"dataStoreIdentifier", {"data-store-identifier"}, field<&W::data_store_identifier>},
    {"scrollBarStyle", {"scroll-bar-style"}, field<&W::scroll_bar_style>},
    {"limitNavigationsToAppBoundDomains",
     {"limit-navigations-to-app-bound-domains"},
     field<&W::limit_navigations_to_app_bound_domains>},
    {"activityName", {"activity-name"}, field<&W::activity_name>},
    {"createdByActivityName", {"created-by-activity-name"}, field<&W::created_by_activity_name>},
    {"requestedBySceneIdentifier",
     {"requested-by-scene-identifier"},
     field<&W::requested_by_scene_identifier>},
    {"generalAutofillEnabled", {"general-autofill-enabled"}, field<&W::general_autofill_enabled>},
};

// Linear scan over each row's name and aliases. Every spelling of one row returns the same
// pointer, which is what lets read_window_settings see a field given twice under different
// spellings.
const WindowField* find_window_field(std::string_view key) {
    for (const WindowField& f : kWindowFields) {
        if (f.name == key ||
            std::find(f.aliases.begin(), f.aliases.end(), key) != f.aliases.end()) {
            return &f;
        }
    }
    return nullptr;
}

// Joins every accepted key in table order, each name followed by its aliases, as "`label`,
// `create`, `url`, …", for the unknown-field message.
std::string accepted_keys_text() {
    std::string text;
    for (std::string_view key : window_settings_keys()) {
        text += (text.empty() ? "`" : ", `") + std::string(key) + "`";
    }
    return text;
}

}  // namespace

const std::vector<std::string_view>& window_settings_keys() {
    // Built once on first call. The string_views refer to string literals in the table, so the
    // vector stays valid for the life of the program.
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> all;
        for (const WindowField& f : kWindowFields) {
            all.push_back(f.name);
            all.insert(all.end(), f.aliases.begin(), f.aliases.end());
        }
        return all;
    }();
    return keys;
}

Result<WindowSettings> read_window_settings(const json& object) {
    if (!object.is_object()) {
        return Err("a window entry must be a JSON object, found " + json_kind(object));
    }
    // Starts from the struct's defaults, so absent keys keep them; on any failure the partly
    // filled entry is dropped and only the error returns.
    WindowSettings settings;
    // Holds table rows already read, not key strings, so each row appears at most once however it
    // was spelled.
    std::vector<const WindowField*> seen;
    for (const auto& [key, value] : object.items()) {
        const WindowField* f = find_window_field(key);
        if (f == nullptr) {
            return Err("unknown field `" + key + "`, expected one of " + accepted_keys_text());
        }
        // A key given under its name and under an alias counts twice.
        if (std::find(seen.begin(), seen.end(), f) != seen.end()) {
            // The message names the row's main name, even when the repeat used an alias.
            return Err("duplicate field `" + std::string(f->name) + "`");
        }
        seen.push_back(f);
        if (auto read = f->read(value, settings); !read) {
            // The key appears as written, and nested readers add their own prefixes, e.g. invalid
            // value for `windowEffects`: `color`: expected an array of 3 or 4 colour components,
            // found a string.
            return Err("invalid value for `" + key + "`: " + read.error());
        }
    }
    return settings;
}

Result<WindowSettings> read_window_settings_text(std::string_view text) {
    // Parsing the text is left to read_json_text; this only supplies the step that turns the
    // parsed value into settings.
    return read_json_text(text, [](const json& object) { return read_window_settings(object); });
}

Result<WindowSettings> main_window_settings() {
    // The start page is built from kServiceHost, and a host that does not give a parseable URL
    // makes this return an error instead of an entry.
    const std::string start_page = "https://" + std::string(kServiceHost) + "/login";
    auto url = Url::parse(start_page);
    if (!url) return Err("the start page \"" + start_page + "\" is not a valid URL");
    WindowSettings settings;
    settings.label = "main";
    settings.create = false;
    settings.url = WindowUrl::external(std::move(*url));
    settings.title = std::string(kProductName);
    settings.width = 1280;
    settings.height = 820;
    settings.min_width = 900;
    settings.min_height = 600;
    settings.center = true;
    settings.maximized = true;
    settings.devtools = false;
    return settings;
}

}  // namespace corvela
