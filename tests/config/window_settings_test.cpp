#include "config/window_settings.h"

#include <set>

#include <gtest/gtest.h>

#include "config/build_settings.h"

namespace corvela {
namespace {

using nlohmann::json;

WindowSettings read_ok(const json& object) {
    auto settings = read_window_settings(object);
    EXPECT_TRUE(settings.ok()) << object.dump() << ": " << settings.error();
    return settings.ok() ? *settings : WindowSettings{};
}

TEST(WindowSettingsReader, EmptyObjectGivesTheDefaults) {
    const WindowSettings s = read_ok(json::object());
    EXPECT_EQ(s, WindowSettings{});
    EXPECT_EQ(s.label, "main");
    EXPECT_EQ(s.url.kind, WindowUrl::Kind::App);
    EXPECT_EQ(s.url.app_path, "index.html");
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_TRUE(s.create && s.visible && s.focus && s.decorations && s.resizable && s.shadow);
    EXPECT_TRUE(s.drag_drop_enabled && s.allow_link_preview && s.general_autofill_enabled);
    EXPECT_FALSE(s.maximized || s.center || s.fullscreen || s.transparent || s.incognito);
    EXPECT_FALSE(s.x || s.y || s.min_width || s.min_height || s.max_width || s.max_height ||
                 s.user_agent || s.devtools || s.parent || s.proxy_url || s.background_color ||
                 s.theme || s.window_effects || s.prevent_overflow || s.data_store_identifier ||
                 s.background_throttling || s.data_directory);
    EXPECT_EQ(s.title_bar_style, TitleBarStyle::Visible);
    EXPECT_EQ(s.scroll_bar_style, ScrollBarStyle::Default);
}

TEST(WindowSettingsReader, AcceptsOneHundredAndOneNames) {
    const auto& keys = window_settings_keys();
    EXPECT_EQ(keys.size(), 101u);
    EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), 101u);
    std::size_t camel = 0;
    for (std::string_view key : keys) {
        if (key.find('-') == std::string_view::npos && key.find('_') == std::string_view::npos) {
            ++camel;
        }
    }
    EXPECT_EQ(camel, 63u);
}

TEST(WindowSettingsReader, ReadsNamesAndAliases) {
    const struct {
        json object;
        bool (*check)(const WindowSettings&);
    } cases[] = {
        {{{"label", "second"}}, [](const WindowSettings& s) { return s.label == "second"; }},
        {{{"minWidth", 900}}, [](const WindowSettings& s) { return s.min_width == 900.0; }},
        {{{"min-width", 900.5}}, [](const WindowSettings& s) { return s.min_width == 900.5; }},
        {{{"user-agent", "UA"}}, [](const WindowSettings& s) { return s.user_agent == "UA"; }},
        {{{"alwaysOnTop", true}}, [](const WindowSettings& s) { return s.always_on_top; }},
        {{{"always-on-top", true}}, [](const WindowSettings& s) { return s.always_on_top; }},
        {{{"disable_input_accessory_view", true}},
         [](const WindowSettings& s) { return s.disable_input_accessory_view; }},
        {{{"disable-input-accessory-view", true}},
         [](const WindowSettings& s) { return s.disable_input_accessory_view; }},
        {{{"devtools", false}}, [](const WindowSettings& s) { return s.devtools == false; }},
        {{{"x", 10}, {"y", -5.5}},
         [](const WindowSettings& s) { return s.x == 10.0 && s.y == -5.5; }},
        {{{"userAgent", nullptr}}, [](const WindowSettings& s) { return !s.user_agent; }},
        {{{"preventOverflow", true}},
         [](const WindowSettings& s) { return s.prevent_overflow == PreventOverflow(true); }},
        {{{"prevent-overflow", {{"width", 4}, {"height", 8}}}},
         [](const WindowSettings& s) {
             return s.prevent_overflow == PreventOverflow(LogicalSize{4, 8});
         }},
        {{{"backgroundColor", {255, 255, 255}}},
         [](const WindowSettings& s) {
             return s.background_color == Color{255, 255, 255, 255};
         }},
        {{{"background-color", {1, 2, 3, 4}}},
         [](const WindowSettings& s) {
             return s.background_color == Color{1, 2, 3, 4};
         }},
        {{{"theme", "dark"}}, [](const WindowSettings& s) { return s.theme == WindowTheme::Dark; }},
        {{{"backgroundThrottling", "suspend"}},
         [](const WindowSettings& s) {
             return s.background_throttling == BackgroundThrottling::Suspend;
         }},
        {{{"scroll-bar-style", "fluentOverlay"}},
         [](const WindowSettings& s) {
             return s.scroll_bar_style == ScrollBarStyle::FluentOverlay;
         }},
        {{{"trafficLightPosition", {{"x", 1}, {"y", 2}}}},
         [](const WindowSettings& s) {
             return s.traffic_light_position == LogicalPosition{1, 2};
         }},
        {{{"windowEffects", {{"effects", {"blur"}}, {"radius", 3}}}},
         [](const WindowSettings& s) {
             return s.window_effects &&
                    s.window_effects->effects == std::vector<std::string>{"blur"} &&
                    s.window_effects->radius == 3.0;
         }},
        {{{"dataStoreIdentifier",
           json::array({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255})}},
         [](const WindowSettings& s) {
             return s.data_store_identifier && (*s.data_store_identifier)[15] == 255;
         }},
        {{{"proxyUrl", "http://127.0.0.1:8080"}},
         [](const WindowSettings& s) {
             return s.proxy_url && s.proxy_url->href() == "http://127.0.0.1:8080/";
         }},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.check(read_ok(c.object))) << c.object.dump();
    }
}

TEST(WindowSettingsReader, UrlKinds) {
    const struct {
        const char* text;
        WindowUrl::Kind kind;
    } cases[] = {
        {"https://quorlen.com/login", WindowUrl::Kind::External},
        {"http://quorlen.com", WindowUrl::Kind::External},
        {"HTTPS://Quorlen.com/", WindowUrl::Kind::External},
        {"corvela-app://localhost/index.html", WindowUrl::Kind::Custom},
        {"mailto:someone@example.com", WindowUrl::Kind::Custom},
        {"index.html", WindowUrl::Kind::App},
        {"/pages/start.html", WindowUrl::Kind::App},
    };
    for (const auto& c : cases) {
        const WindowSettings s = read_ok({{"url", c.text}});
        EXPECT_EQ(s.url.kind, c.kind) << c.text;
        if (c.kind == WindowUrl::Kind::App) {
            EXPECT_EQ(s.url.app_path, c.text);
            EXPECT_FALSE(s.url.url.has_value());
        } else {
            ASSERT_TRUE(s.url.url.has_value()) << c.text;
        }
    }
    EXPECT_EQ(read_ok({{"url", "HTTPS://Quorlen.com/"}}).url.url->href(), "https://quorlen.com/");
}

TEST(WindowSettingsReader, Failures) {
    const struct {
        json object;
        const char* error_start;
    } cases[] = {
        {{{"minWidth", 900}, {"min-width", 900}}, "duplicate field `minWidth`"},
        {{{"minWidth", 900}, {"min-width", 1000}}, "duplicate field `minWidth`"},
        {{{"disable_input_accessory_view", true}, {"disable-input-accessory-view", true}},
         "duplicate field `disableInputAccessoryView`"},
        {{{"unknownKey", 1}},
         "unknown field `unknownKey`, expected one of `label`, `create`, `url`, "
         "`userAgent`, `user-agent`,"},
        {{{"min_width", 1}}, "unknown field `min_width`"},
        {{{"Label", "x"}}, "unknown field `Label`"},
        {{{"width", "800"}}, "invalid value for `width`: expected a number, found a string"},
        {{{"create", 1}}, "invalid value for `create`: expected a boolean, found a number"},
        {{{"center", nullptr}}, "invalid value for `center`: expected a boolean, found null"},
        {{{"title", 3}}, "invalid value for `title`: expected a string"},
        {{{"url", 3}}, "invalid value for `url`"},
        {{{"min-width", true}}, "invalid value for `min-width`: expected a number"},
        {{{"theme", "blue"}}, "invalid value for `theme`: unknown value \"blue\""},
        {{{"backgroundColor", {256, 0, 0}}}, "invalid value for `backgroundColor`"},
        {{{"backgroundColor", {1, 2}}}, "invalid value for `backgroundColor`"},
        {{{"dataStoreIdentifier", {1, 2, 3}}}, "invalid value for `dataStoreIdentifier`"},
        {{{"proxyUrl", "not a url"}}, "invalid value for `proxyUrl`"},
        {{{"windowEffects", {{"blur", true}}}}, "invalid value for `windowEffects`: unknown field"},
        {{{"preventOverflow", "yes"}}, "invalid value for `preventOverflow`"},
    };
    for (const auto& c : cases) {
        auto settings = read_window_settings(c.object);
        ASSERT_FALSE(settings.ok()) << c.object.dump();
        EXPECT_TRUE(settings.error().starts_with(c.error_start))
            << c.object.dump() << " gave: " << settings.error();
    }
    EXPECT_FALSE(read_window_settings(json::array()).ok());
}

TEST(WindowSettingsReader, UnknownKeyErrorListsEveryAcceptedName) {
    auto settings = read_window_settings({{"nope", 1}});
    ASSERT_FALSE(settings.ok());
    for (std::string_view key : window_settings_keys()) {
        EXPECT_NE(settings.error().find("`" + std::string(key) + "`"), std::string::npos) << key;
    }
}

TEST(WindowSettingsReader, TextReaderRefusesKeysWrittenTwice) {
    // A parsed object would keep only one of these.
    auto same = read_window_settings_text(R"({"width": 800, "width": 800})");
    ASSERT_FALSE(same.ok());
    EXPECT_EQ(same.error(), "duplicate field `width`");
    auto nested = read_window_settings_text(
        R"({"windowEffects": {"effects": [], "radius": 1, "radius": 2}})");
    ASSERT_FALSE(nested.ok());
    EXPECT_EQ(nested.error(), "duplicate field `radius`");
    auto alias = read_window_settings_text(R"({"min-width": 900, "minWidth": 900})");
    ASSERT_FALSE(alias.ok());
    EXPECT_EQ(alias.error(), "duplicate field `minWidth`");
    // The same key in sibling objects is fine.
    auto siblings = read_window_settings_text(
        R"({"trafficLightPosition": {"x": 1, "y": 2}, "windowEffects": {"effects": [], "color": [1,2,3]}, "x": 3})");
    ASSERT_TRUE(siblings.ok()) << siblings.error();
    EXPECT_EQ(siblings->x, 3.0);
    EXPECT_FALSE(read_window_settings_text("{\"width\": ").ok());
    auto ok = read_window_settings_text(R"({"title": "Corvela", "width": 1280})");
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->title, "Corvela");
}

TEST(MainWindowSettings, DiffersFromTheDefaultsExactlyInTheConfiguredFields) {
    auto built = main_window_settings();
    ASSERT_TRUE(built.ok()) << built.error();
    const WindowSettings& s = *built;
    EXPECT_EQ(s.label, "main");
    EXPECT_FALSE(s.create);
    EXPECT_EQ(s.url.kind, WindowUrl::Kind::External);
    ASSERT_TRUE(s.url.url.has_value());
    EXPECT_EQ(s.url.url->href(), "https://" + std::string(kServiceHost) + "/login");
    EXPECT_EQ(s.title, "Corvela");
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 820);
    EXPECT_EQ(s.min_width, 900.0);
    EXPECT_EQ(s.min_height, 600.0);
    EXPECT_TRUE(s.center);
    EXPECT_TRUE(s.maximized);
    EXPECT_EQ(s.devtools, std::optional<bool>(false));

    // Put the defaults back in the listed fields: nothing else may differ.
    WindowSettings reset = s;
    const WindowSettings defaults;
    reset.create = defaults.create;
    reset.url = defaults.url;
    reset.title = defaults.title;
    reset.width = defaults.width;
    reset.height = defaults.height;
    reset.min_width = defaults.min_width;
    reset.min_height = defaults.min_height;
    reset.center = defaults.center;
    reset.maximized = defaults.maximized;
    reset.devtools = defaults.devtools;
    EXPECT_EQ(reset, defaults);
    // And each listed field does differ.
    EXPECT_NE(s.create, defaults.create);
    EXPECT_NE(s.url, defaults.url);
    EXPECT_NE(s.title, defaults.title);
    EXPECT_NE(s.devtools, defaults.devtools);
}

}  // namespace
}  // namespace corvela
