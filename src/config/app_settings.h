#pragma once
// The program's configuration record, compiled in and built at every start.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/window_settings.h"

namespace corvela {

inline constexpr std::string_view kProductName = "Corvela";
inline constexpr std::string_view kVersionText = "0.1.2";
inline constexpr std::string_view kPackageName = "quorlen-desktop";
inline constexpr std::string_view kDesktopIdentifier = "com.quorlen.desktop";
inline constexpr std::string_view kInstituteIdentifier = "com.corvela.institute";

// How pages reach the shell's command bridge: directly, with no isolating frame.
enum class PageScriptPattern { Plain };

struct SecuritySettings {
    std::optional<std::string> content_security_policy;
    std::vector<std::string> capabilities;
    bool freeze_prototype = false;
    PageScriptPattern pattern = PageScriptPattern::Plain;
    friend bool operator==(const SecuritySettings&, const SecuritySettings&) = default;
};

struct ApplicationSection {
    std::vector<WindowSettings> windows;
    SecuritySettings security;
    friend bool operator==(const ApplicationSection&, const ApplicationSection&) = default;
};

struct BuildSection {
    std::string frontend_dist;  // where the built-in pages were taken from
    friend bool operator==(const BuildSection&, const BuildSection&) = default;
};

struct PackagingSection {
    std::vector<std::string> icons;
    // A private web-view runtime folder; none means the system's runtime.
    std::optional<std::string> webview_runtime_folder;
    friend bool operator==(const PackagingSection&, const PackagingSection&) = default;
};

// Each component's own settings, by component name.
using ComponentSettings = std::map<std::string, nlohmann::json, std::less<>>;

struct AppSettings {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;
    ApplicationSection app;
    BuildSection build;
    PackagingSection packaging;
    ComponentSettings components;

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// True exactly when the identifier is the institute edition's, byte for byte.
bool is_institute_edition(const AppSettings& settings);
bool is_institute_edition(std::string_view identifier);

}  // namespace corvela
