/*
 * Builds the permission manifests that the grant table resolves names against. Each command
 * becomes an allow-/deny- pair keyed by its hyphenated name. Pairs go into ordered maps where an
 * existing key is replaced. The built-in manifests group them for the program, the shell, dialogs
 * and updates. page_command_name maps a manifest and command to the name a page calls.
 */
#include "config/permissions.h"

#include <algorithm>

namespace corvela {
namespace {

// The shell's own page commands are called under this reserved component name.
constexpr std::string_view kShellComponent = "__shell";

// Gives a permission suffix, e.g. "set_app_icon" becomes "set-app-icon"; the command itself stays
// underscored in allowed_commands and denied_commands.
std::string hyphenated(std::string_view command) {
    std::string text(command);
    std::replace(text.begin(), text.end(), '_', '-');
    return text;
}

// A set with the identifier "default" and an empty description, listing the permissions in the
// order given.
PermissionSet default_set(std::vector<std::string> permissions) {
    return PermissionSet{"default", "", std::move(permissions)};
}

// A manifest with the allow-/deny- pair of every command and a default set.
PermissionManifest command_manifest(std::initializer_list<std::string_view> commands,
                                    std::optional<PermissionSet> defaults) {
    PermissionManifest manifest;
    manifest.default_set = std::move(defaults);
    for (std::string_view command : commands) add_command_permission_pair(manifest, command);
    return manifest;
}

}  // namespace

void add_command_permission(PermissionManifest& manifest, CommandPermission permission) {
    // The key is copied first so that it does not alias the object being moved into the map's
    // value in the same call.
    std::string identifier = permission.identifier;
    manifest.permissions.insert_or_assign(std::move(identifier), std::move(permission));
}

void add_permission_manifest(PermissionManifests& manifests, std::string name,
                             PermissionManifest manifest) {
    manifests.insert_or_assign(std::move(name), std::move(manifest));
}

void add_command_permission_pair(PermissionManifest& manifest, std::string_view command) {
    add_command_permission(manifest, {.identifier = "allow-" + hyphenated(command),
                                      .allowed_commands = {std::string(command)}});
    add_command_permission(manifest, {.identifier = "deny-" + hyphenated(command),
                                      .denied_commands = {std::string(command)}});
}

PermissionManifests built_in_permission_manifests() {
    PermissionManifests manifests;

    // The program's manifest has no default set, so its commands are granted only by naming a
    // permission such as "allow-set-app-icon".
    add_permission_manifest(manifests, std::string(kAppManifest),
                            command_manifest({"set_app_icon", "set_app_title"}, std::nullopt));

    // The shell's own page commands: only the channel-data fetch.
    add_permission_manifest(manifests, "core",
                            command_manifest({}, default_set({"core:shell:default"})));
    // core's default set names core:shell:default, so "core:default" reaches
    // allow-fetch-channel-data through this second manifest's default set.
    add_permission_manifest(
        manifests, "core:shell",
        command_manifest({"fetch_channel_data"}, default_set({"allow-fetch-channel-data"})));

    // The page's alert and confirm reach the dialog component as its `message` command.
    PermissionManifest dialog = command_manifest(
        {"message", "open", "save"}, default_set({"allow-message", "allow-save", "allow-open"}));
    // ask and confirm are extra names for the message command: allow-ask, allow-confirm and
    // allow-message each allow it, and deny-ask or deny-confirm deny it.
    for (std::string_view alias : {"ask", "confirm"}) {
        add_command_permission(
            dialog, {.identifier = "allow-" + std::string(alias), .allowed_commands = {"message"}});
        add_command_permission(
            dialog, {.identifier = "deny-" + std::string(alias), .denied_commands = {"message"}});
    }
    add_permission_manifest(manifests, "dialog", std::move(dialog));

    add_permission_manifest(
        manifests, "updater",
        command_manifest({"check", "download", "install", "download_and_install"},
                         default_set({"allow-check", "allow-download", "allow-install",
                                      "allow-download-and-install"})));
    return manifests;
}

std::string page_command_name(std::string_view manifest_name, std::string_view command) {
    // The program's own commands keep their bare name, e.g. (kAppManifest, "set_app_icon") gives
    // "set_app_icon".
    if (manifest_name == kAppManifest) return std::string(command);
    // "core" and every "core:..." manifest map to the reserved component. ("core:shell",
    // "fetch_channel_data") gives "plugin:__shell|fetch_channel_data", while ("dialog", "message")
    // gives "plugin:dialog|message".
    const bool shell_owned = manifest_name == "core" || manifest_name.starts_with("core:");
    const std::string_view component = shell_owned ? kShellComponent : manifest_name;
    return "plugin:" + std::string(component) + "|" + std::string(command);
}

}  // namespace corvela
