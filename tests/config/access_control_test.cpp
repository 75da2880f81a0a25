/*
 * Tests the command access check. AccessControl combines the built-in permission manifests with a
 * CommandGrantTable, and refuse_ungranted_command decides whether a command may run from a given
 * window, web view and page address. A grant matches by origin (LocalOrigin for the shell's own
 * page, RemotePattern for URL patterns) and by window or web view label globs. Deny entries win
 * over allow entries, and a passing check returns the allow entries that matched.
 * build_grant_table turns declared permission names into such a table and fails on unknown names,
 * bad patterns and sets that include themselves.
 */
#include "config/access_control.h"

#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "config/edition.h"

namespace corvela {
namespace {

// These three pages play the roles of the shell's own local page, a page of the service, and an
// unrelated site.
const Url kLocalPage = *Url::parse("corvela-app://localhost/index.html");
const Url kServicePage = *Url::parse("https://quorlen.com/x");
const Url kOtherPage = *Url::parse("https://evil.test/x");

GrantOrigin remote(const char* pattern) {
    return RemotePattern{*UrlPattern::compile(pattern)};
}

// The grant's scope is left empty, and the web view labels default to none, so only the window
// labels can match.
CommandGrant grant(GrantOrigin origin, std::vector<std::string> windows,
                   std::vector<std::string> webviews = {}) {
    return CommandGrant{std::nullopt, std::move(windows), std::move(webviews), std::move(origin)};
}

// Both labels default to "main", which matches most of the grants below.
Result<PassedCommand> check(const AccessControl& access, std::string_view command, const Url* page,
                            std::string_view window = "main", std::string_view webview = "main") {
    return refuse_ungranted_command(access, AccessRequest{command, window, webview, page});
}

// With an empty table, every command is refused with the same message from every page, including a
// null address, an unknown name and the empty name. Only the channel data command passes, and it
// passes with no grants attached.
TEST(AccessCheck, EmptyTableRefusesEverythingButTheChannelDataCommand) {
    const AccessControl access(built_in_permission_manifests(), CommandGrantTable{});
    for (const char* command : {"set_app_icon", "set_app_title", "plugin:dialog|message",
                                "plugin:updater|check", "unknown", ""}) {
        for (const Url* page :
             {&kLocalPage, &kServicePage, &kOtherPage, static_cast<const Url*>(nullptr)}) {
            auto result = check(access, command, page);
            ASSERT_FALSE(result.ok()) << command;
            EXPECT_EQ(result.error(), "Command " + std::string(command) + " not allowed by ACL");
        }
    }
    for (const Url* page : {&kLocalPage, &kServicePage, static_cast<const Url*>(nullptr)}) {
        auto result = check(access, kChannelDataCommand, page);
        ASSERT_TRUE(result.ok());
        EXPECT_TRUE(result->grants.empty());
    }
    EXPECT_EQ(page_command_name("core:shell", "fetch_channel_data"), kChannelDataCommand);
}

// The cases show how matching works. A deny entry refuses on a matching origin even when its
// labels name another window. An allow entry needs a matching origin and either a matching window
// label or a matching web view label, and labels match as globs with * and ?. A null page matches
// no remote entry. A table with guards_app_commands false lets app commands through only from the
// local page.
TEST(AccessCheck, GrantTable) {
    const struct {
        const char* name;
        CommandGrantTable table;
        const Url* page;
        const char* window;
        const char* webview;
        bool passes;
    } cases[] = {
        {"matching allow entry",
         {.allowed_commands = {{"set_app_icon",
                                {grant(remote("https://quorlen.com/*"), {"main"})}}}},
         &kServicePage,
         "main",
         "main",
         true},
        {"deny beats allow",
         {.allowed_commands = {{"set_app_icon",
                                {grant(remote("https://quorlen.com/*"), {"main"})}}},
          .denied_commands = {{"set_app_icon",
                               {grant(remote("https://quorlen.com/*"), {"main"})}}}},
         &kServicePage,
         "main",
         "main",
         false},
        {"deny beats allow even when its labels name another window",
         {.allowed_commands = {{"set_app_icon",
                                {grant(remote("https://quorlen.com/*"), {"main"})}}},
          .denied_commands = {{"set_app_icon",
                               {grant(remote("https://quorlen.com/*"), {"other"}, {"other"})}}}},
         &kServicePage,
         "main",
         "main",
         false},
        {"deny for another origin does not refuse",
         {.allowed_commands = {{"set_app_icon",
                                {grant(remote("https://quorlen.com/*"), {"main"})}}},
          .denied_commands = {{"set_app_icon", {grant(remote("https://evil.test/*"), {"main"})}}}},
         &kServicePage,
         "main",
         "main",
         true},
        {"allow entry whose labels do not match",
         {.allowed_commands = {{"set_app_icon",
                                {grant(remote("https://quorlen.com/*"), {"other"}, {"other"})}}}},
         &kServicePage,
         "main",
         "main",
         false},
        {"web view label alone grants",
         {.allowed_commands = {{"set_app_icon",
                                {grant(remote("https://quorlen.com/*"), {}, {"ma*"})}}}},
         &kServicePage,
         "other",
         "main",
         true},
        {"window label glob grants",
         {.allowed_commands = {{"set_app_icon",
                                {grant(remote("https://quorlen.com/*"), {"m?in"})}}}},
         &kServicePage,
         "main",
         "x",
         true},
        {"local entry, remote call",
         {.allowed_commands = {{"set_app_icon", {grant(LocalOrigin{}, {"main"})}}}},
         &kServicePage,
         "main",
         "main",
         false},
        {"local entry, local call",
         {.allowed_commands = {{"set_app_icon", {grant(LocalOrigin{}, {"main"})}}}},
         &kLocalPage,
         "main",
         "main",
         true},
        {"remote entry, local call",
         {.allowed_commands = {{"set_app_icon",
                                {grant(remote("https://quorlen.com/*"), {"main"})}}}},
         &kLocalPage,
         "main",
         "main",
         false},
        {"remote entry, unknown address",
         {.allowed_commands = {{"set_app_icon",
                                {grant(remote("https://quorlen.com/*"), {"main"})}}}},
         nullptr,
         "main",
         "main",
         false},
        {"remote entry for another site",
         {.allowed_commands = {{"set_app_icon",
                                {grant(remote("https://quorlen.com/*"), {"main"})}}}},
         &kOtherPage,
         "main",
         "main",
         false},
        {"entry for another command",
         {.allowed_commands = {{"set_app_title",
                                {grant(remote("https://quorlen.com/*"), {"main"})}}}},
         &kServicePage,
         "main",
         "main",
         false},
        {"unguarded: app command from a local page",
         {.guards_app_commands = false},
         &kLocalPage,
         "main",
         "main",
         true},
        {"unguarded: app command from a remote page",
         {.guards_app_commands = false},
         &kServicePage,
         "main",
         "main",
         false},
    };
    // Each case builds its own AccessControl. Every refusal carries the same message, whatever the
    // reason.
    for (const auto& c : cases) {
        const AccessControl access(built_in_permission_manifests(), c.table);
        auto result = check(access, "set_app_icon", c.page, c.window, c.webview);
        EXPECT_EQ(result.ok(), c.passes) << c.name;
        if (!result.ok()) {
            EXPECT_EQ(result.error(), "Command set_app_icon not allowed by ACL");
        }
    }
}

// Only allow entries whose origin and labels both match are returned, in table order. Here that is
// entries 0 and 2; the evil.test entry is dropped.
TEST(AccessCheck, PassingCarriesTheMatchingAllowEntries) {
    CommandGrantTable table;
    table.allowed_commands["set_app_icon"] = {
        grant(remote("https://quorlen.com/*"), {"main"}),
        grant(remote("https://evil.test/*"), {"main"}),
        grant(remote("https://quorlen.com/*"), {"*"}),
    };
    // The scope is set on the third entry to show that it is carried into the result unchanged.
    table.allowed_commands["set_app_icon"][2].scope = 7;
    const AccessControl access(built_in_permission_manifests(), table);
    auto result = check(access, "set_app_icon", &kServicePage);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result->grants.size(), 2u);
    EXPECT_EQ(result->grants[0], table.allowed_commands["set_app_icon"][0]);
    EXPECT_EQ(result->grants[1].scope, std::optional<std::uint64_t>(7));
}

// Turning off guards_app_commands affects only app commands. Component commands of the "plugin:"
// form still need a grant, even from the local page.
TEST(AccessCheck, UnguardedTableStillRefusesComponentCommands) {
    const AccessControl access(built_in_permission_manifests(),
                               CommandGrantTable{.guards_app_commands = false});
    for (const Url* page : {&kLocalPage, &kServicePage}) {
        auto result = check(access, "plugin:dialog|message", page);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Command plugin:dialog|message not allowed by ACL");
    }
    EXPECT_TRUE(check(access, "set_app_title", &kLocalPage).ok());
}

TEST(AccessCheck, LocalMeansTheShellsOwnOrigin) {
    EXPECT_TRUE(std::holds_alternative<LocalOrigin>(call_origin_of(kLocalPage)));
    for (const char* text : {"https://quorlen.com/", "corvela-app://elsewhere/index.html",
                             "http://localhost/index.html", "file:///index.html"}) {
        EXPECT_TRUE(std::holds_alternative<RemotePage>(call_origin_of(*Url::parse(text)))) << text;
    }
    EXPECT_TRUE(origin_matches(LocalOrigin{}, call_origin_of(kLocalPage)));
    EXPECT_FALSE(origin_matches(LocalOrigin{}, call_origin_of(kServicePage)));
    EXPECT_TRUE(origin_matches(remote("https://quorlen.com/*"), call_origin_of(kServicePage)));
    EXPECT_FALSE(origin_matches(remote("https://quorlen.com/*"), call_origin_of(kLocalPage)));
}

// The institute edition's declared grants build a table with no deny entries and with the guard
// on.
TEST(AccessCheck, InstituteGrantCoversOnlyTheServicesHttpsPagesInMain) {
    const EditionDeclaration institute = institute_edition();
    const PermissionManifests manifests = built_in_permission_manifests();
    auto table = build_grant_table(manifests, institute.grants);
    ASSERT_TRUE(table.ok()) << table.error();
    EXPECT_TRUE(table->denied_commands.empty());
    EXPECT_TRUE(table->guards_app_commands);
    const AccessControl access(manifests, *table);

    // The refused cases cover the service host as a prefix of another host, the host given as user
    // info, the www host, plain http, a non-default port, the local page, another window and a
    // label that differs only in letter case.
    const std::string host(kServiceHost);
    const struct {
        std::string page;
        const char* window;
        bool passes;
    } cases[] = {
        {"https://" + host + "/x", "main", true},
        {"https://" + host + "/", "main", true},
        {"https://" + host + "/mock/full/1?x#y", "main", true},
        {"https://" + host + ".evil.test/", "main", false},
        {"https://" + host + "@evil.test/", "main", false},
        {"https://" + std::string(kServiceWwwHost) + "/", "main", false},
        {"http://" + host + "/", "main", false},
        {"https://" + host + ":444/", "main", false},
        {"corvela-app://localhost/index.html", "main", false},
        {"https://" + host + "/x", "other", false},
        {"https://" + host + "/x", "Main", false},
    };
    for (const auto& c : cases) {
        const Url page = *Url::parse(c.page);
        for (const char* command : {"set_app_icon", "set_app_title"}) {
            // The window label is passed as both the window and the web view label, so neither
            // label can grant the command on its own.
            auto result = check(access, command, &page, c.window, c.window);
            EXPECT_EQ(result.ok(), c.passes) << command << " from " << c.page << " in " << c.window;
        }
    }
    // The grant is for the two branding commands only.
    EXPECT_FALSE(check(access, "plugin:dialog|message", &kServicePage).ok());
}

TEST(GrantTableBuilding, ResolvesPermissionsSetsAndComponentNames) {
    const PermissionManifests manifests = built_in_permission_manifests();
    GrantDeclaration declared;
    // "dialog:default" expands to three dialog commands, "core:default" expands to the channel
    // data command, and "deny-set-app-icon" has no prefix, so it names an app permission. With no
    // remote_pattern declared, the resulting deny entry has a LocalOrigin.
    declared.permissions = {"dialog:default", "deny-set-app-icon", "updater:allow-check",
                            "core:default"};
    declared.windows = {"main"};
    auto table = build_grant_table(manifests, {declared});
    ASSERT_TRUE(table.ok()) << table.error();
    std::vector<std::string> allowed;
    for (const auto& [name, grants] : table->allowed_commands) allowed.push_back(name);
    // The test expects the allowed command names in exactly this order.
    EXPECT_EQ(allowed, (std::vector<std::string>{"plugin:__shell|fetch_channel_data",
                                                 "plugin:dialog|message", "plugin:dialog|open",
                                                 "plugin:dialog|save", "plugin:updater|check"}));
    ASSERT_EQ(table->denied_commands.size(), 1u);
    EXPECT_TRUE(table->denied_commands.contains("set_app_icon"));
    EXPECT_TRUE(
        std::holds_alternative<LocalOrigin>(table->denied_commands.at("set_app_icon")[0].origin));

    // None of these names resolves to a permission, so each declaration fails on its own.
    for (const char* bad :
         {"allow-nothing", "nomanifest:allow-x", "dialog:allow-nothing", "__app-acl__:default"}) {
        GrantDeclaration wrong;
        wrong.permissions = {bad};
        EXPECT_FALSE(build_grant_table(manifests, {wrong}).ok()) << bad;
    }
    GrantDeclaration bad_pattern;
    bad_pattern.permissions = {"allow-set-app-icon"};
    // A wildcard host in the remote pattern makes the build fail.
    bad_pattern.remote_pattern = "https://*.quorlen.com/*";
    EXPECT_FALSE(build_grant_table(manifests, {bad_pattern}).ok());
}

TEST(GrantTableBuilding, SetThatIncludesItselfFails) {
    PermissionManifests manifests;
    PermissionManifest looping;
    // The default set lists itself, and building the table must detect this instead of expanding
    // it forever.
    looping.default_set = PermissionSet{"default", "", {"loop:default"}};
    add_permission_manifest(manifests, "loop", looping);
    GrantDeclaration declared;
    declared.permissions = {"loop:default"};
    auto table = build_grant_table(manifests, {declared});
    ASSERT_FALSE(table.ok());
    EXPECT_NE(table.error().find("includes itself"), std::string::npos);
}

}  // namespace
}  // namespace corvela
