#pragma once
// The update service's settings: where releases are found, the key that proves a package
// genuine, and how the Windows installer runs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/url.h"
#include "config/app_settings.h"

namespace corvela {

// The name of the update service's entry in the component settings.
inline constexpr std::string_view kUpdaterComponent = "updater";

enum class InstallMode { BasicUi, Quiet, Passive };

struct WindowsUpdaterSettings {
    std::vector<std::string> installer_args;
    InstallMode install_mode = InstallMode::Passive;
    friend bool operator==(const WindowsUpdaterSettings&, const WindowsUpdaterSettings&) = default;
};

struct UpdaterSettings {
    bool dangerous_insecure_transport_protocol = false;
    bool dangerous_accept_invalid_certs = false;
    bool dangerous_accept_invalid_hostnames = false;
    // May hold the placeholders {{current_version}}, {{target}}, {{arch}} and {{bundle_type}},
    // which the parsed URL keeps percent-encoded ("%7B%7Bcurrent_version%7D%7D").
    std::vector<Url> endpoints;
    std::string pubkey;  // base64 of a minisign public-key file, as configured
    bool require_signed_version = false;
    bool allow_downgrades = false;
    std::optional<WindowsUpdaterSettings> windows;

    // The Windows installer's mode: passive unless the "windows" object names another.
    InstallMode install_mode() const;

    friend bool operator==(const UpdaterSettings&, const UpdaterSettings&) = default;
};

// The built-in "updater" entry: the service's https release manifest, the build's public
// key and the passive installer mode.
nlohmann::json updater_settings_entry();

// Reads the "updater" entry of the component settings.
Result<UpdaterSettings> read_updater_settings(const ComponentSettings& components);
// Reads an entry's JSON value. Keys outside the update settings are ignored.
Result<UpdaterSettings> read_updater_settings(const nlohmann::json& entry);
// The same from JSON text, which also refuses a key written twice in one object.
Result<UpdaterSettings> read_updater_settings_text(std::string_view text);

}  // namespace corvela
