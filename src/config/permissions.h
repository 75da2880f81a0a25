#pragma once
// Permission manifests: named permissions, each allowing or denying page commands.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvela {

// The program's own manifest, for its application commands.
inline constexpr std::string_view kAppManifest = "__app-acl__";

struct CommandPermission {
    std::string identifier;  // unique within its manifest, e.g. "allow-set-app-icon"
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::string> description;
    std::optional<std::vector<nlohmann::json>> allowed_scopes;
    std::optional<std::vector<nlohmann::json>> denied_scopes;
    std::optional<std::vector<std::string>> platforms;
    std::optional<std::uint64_t> version;  // non-zero when present

    friend bool operator==(const CommandPermission&, const CommandPermission&) = default;
};

// A named list of permissions: of the same manifest, or "<manifest>:default".
struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;  // in the order given
    friend bool operator==(const PermissionSet&, const PermissionSet&) = default;
};

// Maps order their keys byte-wise, a prefix first.
struct PermissionManifest {
    std::optional<PermissionSet> default_set;
    std::optional<nlohmann::json> global_scope_schema;
    std::map<std::string, CommandPermission, std::less<>> permissions;
    std::map<std::string, PermissionSet, std::less<>> permission_sets;
    friend bool operator==(const PermissionManifest&, const PermissionManifest&) = default;
};

using PermissionManifests = std::map<std::string, PermissionManifest, std::less<>>;

// Ordered inserts; a key already present has its value replaced.
void add_command_permission(PermissionManifest& manifest, CommandPermission permission);
void add_permission_manifest(PermissionManifests& manifests, std::string name,
                             PermissionManifest manifest);

// The allow-/deny- pair for each command, underscores written as hyphens.
void add_command_permission_pair(PermissionManifest& manifest, std::string_view command);

// The manifests of this program and of the shell: the program's own application
// commands, the shell's own commands, and the dialog and update components.
PermissionManifests built_in_permission_manifests();

// The name under which a page calls `command` of the manifest's owner: the bare name
// for the program's own manifest, "plugin:<component>|<command>" for a component.
std::string page_command_name(std::string_view manifest_name, std::string_view command);

}  // namespace corvela
