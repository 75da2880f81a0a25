/*
 * Reads the update service's settings from the component settings, from a JSON value or from JSON
 * text, and writes the built-in entry. find_key looks up each field under its camelCase name and,
 * for most fields, a hyphenated alias. The flags are read through a table loop before pubkey,
 * endpoints and windows. The first field that fails ends the read with its error.
 */
#include "config/updater_settings.h"

#include "config/build_settings.h"
#include "config/json_text.h"

namespace corvela {

using nlohmann::json;

namespace {

// The value under `name` or under `alias`, none when neither is given; giving both is an
// error, as is any key written twice.
Result<const json*> find_key(const json& object, std::string_view name,
                             std::string_view alias = {}) {
    // An empty alias is never looked up, so pubkey, endpoints and windows are checked by name
    // only.
    auto by_name = object.find(name);
    auto by_alias = alias.empty() ? object.end() : object.find(alias);
    if (by_name != object.end() && by_alias != object.end()) {
        return Err("duplicate field `" + std::string(name) + "`");
    }
    if (by_name != object.end()) return &*by_name;
    if (by_alias != object.end()) return &*by_alias;
    // A null pointer inside a successful Result means the key is absent, and callers keep their
    // defaults.
    return static_cast<const json*>(nullptr);
}

// Leaves out unchanged when the key is absent, so the struct's default of false stands.
Status read_flag(const json& object, std::string_view name, std::string_view alias, bool& out) {
    auto value = find_key(object, name, alias);
    if (!value) return Err(std::move(value).error());
    if (*value == nullptr) return {};
    if (!(*value)->is_boolean())
        return Err("invalid type for `" + std::string(name) + "`: expected a boolean");
    out = (*value)->get<bool>();
    return {};
}

Status read_texts(const json& value, std::string_view name, std::vector<std::string>& out) {
    if (!value.is_array())
        return Err("invalid type for `" + std::string(name) + "`: expected an array of strings");
    for (const json& item : value) {
        if (!item.is_string()) {
            return Err("invalid type for `" + std::string(name) +
                       "`: expected an array of strings");
        }
        out.push_back(item.get<std::string>());
    }
    return {};
}

Result<WindowsUpdaterSettings> read_windows(const json& object) {
    if (!object.is_object()) return Err("invalid type for `windows`: expected an object");
    WindowsUpdaterSettings windows;
    // Absent keys keep the defaults: no installer arguments and the passive mode.
    auto args = find_key(object, "installerArgs", "installer-args");
    if (!args) return Err(std::move(args).error());
    if (*args != nullptr) {
        if (auto read = read_texts(**args, "installerArgs", windows.installer_args); !read) {
            return Err(std::move(read).error());
        }
    }
    auto mode = find_key(object, "installMode", "install-mode");
    if (!mode) return Err(std::move(mode).error());
    if (*mode != nullptr) {
        const json& value = **mode;
        if (!value.is_string()) return Err("invalid type for `installMode`: expected a string");
        const std::string text = value.get<std::string>();
        // Names compare exactly, so "Quiet" or "basic-ui" are refused.
        if (text == "basicUi") {
            windows.install_mode = InstallMode::BasicUi;
        } else if (text == "quiet") {
            windows.install_mode = InstallMode::Quiet;
        } else if (text == "passive") {
            windows.install_mode = InstallMode::Passive;
        } else {
            return Err("unknown install mode \"" + text +
                       "\", expected one of \"basicUi\", \"quiet\", \"passive\"");
        }
    }
    return windows;
}

}  // namespace

InstallMode UpdaterSettings::install_mode() const {
    // Without a windows object the mode is passive, the same as WindowsUpdaterSettings' own
    // default.
    return windows ? windows->install_mode : InstallMode::Passive;
}

json updater_settings_entry() {
    json entry = json::object();
    entry["endpoints"] =
        json::array({"https://" + std::string(kServiceHost) + "/downloads/latest.json"});
    entry["pubkey"] = std::string(kUpdatePublicKey);
    entry["windows"] = json{{"installMode", "passive"}};
    return entry;
}

Result<UpdaterSettings> read_updater_settings(const ComponentSettings& components) {
    auto entry = components.find(kUpdaterComponent);
    // A missing entry is an error rather than defaults, since pubkey has no default.
    if (entry == components.end()) return Err("no \"updater\" entry in the component settings");
    return read_updater_settings(entry->second);
}

Result<UpdaterSettings> read_updater_settings(const json& entry) {
    if (!entry.is_object()) return Err("the updater settings must be a JSON object");
    UpdaterSettings settings;
    // Each row pairs a camelCase key and its hyphenated alias with the member it sets. Writing
    // both "allowDowngrades" and "allow-downgrades" is a duplicate-field error.
    const struct {
        std::string_view name;
        std::string_view alias;
        bool UpdaterSettings::*flag;
    } flags[] = {
        {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol",
         &UpdaterSettings::dangerous_insecure_transport_protocol},
        {"dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs",
         &UpdaterSettings::dangerous_accept_invalid_certs},
        {"dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames",
         &UpdaterSettings::dangerous_accept_invalid_hostnames},
        {"requireSignedVersion", "require-signed-version",
         &UpdaterSettings::require_signed_version},
        {"allowDowngrades", "allow-downgrades", &UpdaterSettings::allow_downgrades},
    };
    // The flags must be read before the endpoints, because the https check below depends on
    // dangerous_insecure_transport_protocol.
    for (const auto& f : flags) {
        if (auto read = read_flag(entry, f.name, f.alias, settings.*(f.flag)); !read) {
            return Err(std::move(read).error());
        }
    }

    auto pubkey = find_key(entry, "pubkey");
    if (!pubkey) return Err(std::move(pubkey).error());
    // pubkey is the only required field, and its absence fails the whole read.
    if (*pubkey == nullptr) return Err("missing field `pubkey`");
    if (!(*pubkey)->is_string()) return Err("invalid type for `pubkey`: expected a string");
    settings.pubkey = (*pubkey)->get<std::string>();

    auto endpoints = find_key(entry, "endpoints");
    if (!endpoints) return Err(std::move(endpoints).error());
    if (*endpoints != nullptr) {
        std::vector<std::string> texts;
        if (auto read = read_texts(**endpoints, "endpoints", texts); !read) {
            return Err(std::move(read).error());
        }
        for (const std::string& text : texts) {
            auto url = Url::parse(text);
            if (!url) return Err("endpoint \"" + text + "\" is not a valid URL");
            if (url->scheme() != "https" && !settings.dangerous_insecure_transport_protocol) {
                return Err("endpoint \"" + text +
                           "\" does not use https; only dangerousInsecureTransportProtocol "
                           "allows that");
            }
            settings.endpoints.push_back(std::move(*url));
        }
    }

    auto windows = find_key(entry, "windows");
    if (!windows) return Err(std::move(windows).error());
    if (*windows != nullptr) {
        // read_windows refuses any non-object value, so "windows": null is an error rather than an
        // absent entry.
        auto read = read_windows(**windows);
        if (!read) return Err(std::move(read).error());
        settings.windows = std::move(*read);
    }
    return settings;
}

Result<UpdaterSettings> read_updater_settings_text(std::string_view text) {
    // Goes through read_json_text, so a key written twice in the text and library exceptions
    // become errors. A parsed object alone would show find_key only one value per key.
    return read_json_text(text, [](const json& entry) { return read_updater_settings(entry); });
}

}  // namespace corvela
