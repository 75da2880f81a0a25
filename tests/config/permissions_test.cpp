/*
 * Tests the built-in permission manifests: each is a map from identifier to command permission,
 * held in a map from manifest name to manifest. Both maps iterate in byte order of their keys, and
 * adding under an existing key replaces the earlier entry. Default sets keep the order in which
 * they were declared. page_command_name gives the name a page uses to invoke a command, which
 * depends on the manifest that owns it.
 */
#include "config/permissions.h"

#include <gtest/gtest.h>

namespace corvela {
namespace {

// Collects a map's keys in its iteration order, so the tests can compare ordering directly.
std::vector<std::string> keys(const auto& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map) out.push_back(key);
    return out;
}

TEST(PermissionManifests, ListInByteOrderWithTheirPermissionCounts) {
    const PermissionManifests manifests = built_in_permission_manifests();
    // Byte order puts "__app-acl__" first because '_' (0x5F) sorts before 'c' (0x63), and "core"
    // before "core:shell" because a prefix sorts first.
    EXPECT_EQ(keys(manifests),
              (std::vector<std::string>{"__app-acl__", "core", "core:shell", "dialog", "updater"}));
    std::vector<std::size_t> counts;
    for (const auto& [name, manifest] : manifests) counts.push_back(manifest.permissions.size());
    EXPECT_EQ(counts, (std::vector<std::size_t>{4, 0, 2, 10, 8}));
}

TEST(PermissionManifests, ProgramManifestIsExactlyItsFourPermissions) {
    const PermissionManifests manifests = built_in_permission_manifests();
    // The program's own manifest has no default set, scope schema or permission sets, only an
    // allow and a deny entry for each of its two commands.
    const PermissionManifest& app = manifests.at("__app-acl__");
    EXPECT_FALSE(app.default_set.has_value());
    EXPECT_FALSE(app.global_scope_schema.has_value());
    EXPECT_TRUE(app.permission_sets.empty());
    const std::vector<CommandPermission> expected = {
        {.identifier = "allow-set-app-icon", .allowed_commands = {"set_app_icon"}},
        {.identifier = "allow-set-app-title", .allowed_commands = {"set_app_title"}},
        {.identifier = "deny-set-app-icon", .denied_commands = {"set_app_icon"}},
        {.identifier = "deny-set-app-title", .denied_commands = {"set_app_title"}},
    };
    std::vector<CommandPermission> actual;
    // Iteration is by identifier, so both allow entries come before both deny entries.
    for (const auto& [id, permission] : app.permissions) actual.push_back(permission);
    EXPECT_EQ(actual, expected);
}

TEST(PermissionManifests, DialogAndUpdaterFollowTheNamingRule) {
    const PermissionManifests manifests = built_in_permission_manifests();
    const PermissionManifest& dialog = manifests.at("dialog");
    EXPECT_EQ(keys(dialog.permissions),
              (std::vector<std::string>{"allow-ask", "allow-confirm", "allow-message", "allow-open",
                                        "allow-save", "deny-ask", "deny-confirm", "deny-message",
                                        "deny-open", "deny-save"}));
    // Three allow identifiers name the same single command, "message", and the matching deny
    // identifiers deny it.
    for (const char* id : {"allow-ask", "allow-confirm", "allow-message"}) {
        EXPECT_EQ(dialog.permissions.at(id).allowed_commands, std::vector<std::string>{"message"});
        EXPECT_TRUE(dialog.permissions.at(id).denied_commands.empty());
    }
    for (const char* id : {"deny-ask", "deny-confirm", "deny-message"}) {
        EXPECT_EQ(dialog.permissions.at(id).denied_commands, std::vector<std::string>{"message"});
        EXPECT_TRUE(dialog.permissions.at(id).allowed_commands.empty());
    }
    ASSERT_TRUE(dialog.default_set.has_value());
    EXPECT_EQ(dialog.default_set->identifier, "default");
    EXPECT_EQ(dialog.default_set->description, "");
    // Default sets keep declaration order: allow-save stays before allow-open, although byte order
    // would swap them.
    EXPECT_EQ(dialog.default_set->permissions,
              (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));

    const PermissionManifest& updater = manifests.at("updater");
    EXPECT_EQ(keys(updater.permissions),
              (std::vector<std::string>{
                  "allow-check", "allow-download", "allow-download-and-install", "allow-install",
                  "deny-check", "deny-download", "deny-download-and-install", "deny-install"}));
    EXPECT_EQ(updater.permissions.at("allow-download-and-install").allowed_commands,
              std::vector<std::string>{"download_and_install"});
    // Likewise allow-download-and-install stays last, although it sorts before allow-install.
    EXPECT_EQ(updater.default_set->permissions,
              (std::vector<std::string>{"allow-check", "allow-download", "allow-install",
                                        "allow-download-and-install"}));
}

TEST(PermissionManifests, CoreNamesTheDefaultSetsOfTheShellsManifests) {
    const PermissionManifests manifests = built_in_permission_manifests();
    // The core default set names another manifest's set by its qualified name, manifest first,
    // then set.
    EXPECT_EQ(manifests.at("core").default_set->permissions,
              std::vector<std::string>{"core:shell:default"});
    EXPECT_EQ(
        manifests.at("core:shell").permissions.at("allow-fetch-channel-data").allowed_commands,
        std::vector<std::string>{"fetch_channel_data"});
}

TEST(PermissionManifests, InsertsReplaceAndKeepByteOrder) {
    PermissionManifest manifest;
    // The second allow-b replaces the first, so its command becomes "b"; "allow-B" sorts before
    // "allow-b" since 'B' (0x42) is below 'b' (0x62).
    add_command_permission(manifest, {.identifier = "deny-b", .denied_commands = {"b"}});
    add_command_permission(manifest, {.identifier = "allow-b", .allowed_commands = {"x"}});
    add_command_permission(manifest, {.identifier = "allow-b", .allowed_commands = {"b"}});
    add_command_permission(manifest, {.identifier = "allow-B", .allowed_commands = {"B"}});
    EXPECT_EQ(keys(manifest.permissions),
              (std::vector<std::string>{"allow-B", "allow-b", "deny-b"}));
    EXPECT_EQ(manifest.permissions.at("allow-b").allowed_commands, std::vector<std::string>{"b"});

    PermissionManifests manifests;
    for (const char* name : {"core:app", "core", "zeta", "__app-acl__", "Core"}) {
        add_permission_manifest(manifests, name, {});
    }
    // Re-adding "core" replaces the empty manifest added in the loop and gives it the three
    // permissions above; "Core" sorts first because 'C' (0x43) is below '_' (0x5F).
    add_permission_manifest(manifests, "core", manifest);
    EXPECT_EQ(keys(manifests),
              (std::vector<std::string>{"Core", "__app-acl__", "core", "core:app", "zeta"}));
    EXPECT_EQ(manifests.at("core").permissions.size(), 3u);
}

TEST(PermissionManifests, PageCommandNames) {
    // Commands of the program manifest keep their bare name, while the others take "plugin:", a
    // manifest name and "|" before the command; "core:shell" is written as "__shell".
    EXPECT_EQ(page_command_name("__app-acl__", "set_app_icon"), "set_app_icon");
    EXPECT_EQ(page_command_name("dialog", "message"), "plugin:dialog|message");
    EXPECT_EQ(page_command_name("updater", "download_and_install"),
              "plugin:updater|download_and_install");
    EXPECT_EQ(page_command_name("core:shell", "fetch_channel_data"),
              "plugin:__shell|fetch_channel_data");
}

}  // namespace
}  // namespace corvela
