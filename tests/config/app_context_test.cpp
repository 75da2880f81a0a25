/*
 * Tests that assemble the application context from the built-in page table, an edition declaration
 * and an optional icon loader, checking what the two editions share and where they differ. A local
 * helper aborts on a failed build so each test can read the context directly. The
 * context-creation-thread tests run the same build on a separate named thread and pass its errors
 * back. One of them caps the address space so that the thread's stack cannot be mapped.
 */
#include "config/app_context.h"

#include <pthread.h>
#include <sys/resource.h>

#include <fstream>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "config/updater_settings.h"

namespace corvela {
namespace {

// Fails the test and aborts on an error, since no value can be taken from a failed result;
// otherwise moves the context out.
AppContext build(const EditionDeclaration& edition, const DefaultIconLoader& icon = {}) {
    auto context = build_app_context(built_in_page_table(), edition, icon);
    EXPECT_TRUE(context.ok()) << context.error();
    if (!context.ok()) std::abort();
    return std::move(context).value();
}

TEST(AppContext, DesktopBuildHoldsTheConfiguration) {
    const AppContext context = build(desktop_edition());
    const AppSettings& settings = context.settings;
    EXPECT_EQ(settings.product_name, "Corvela");
    EXPECT_EQ(settings.version, "0.1.2");
    EXPECT_EQ(settings.identifier, "com.quorlen.desktop");
    EXPECT_FALSE(is_institute_edition(settings));
    ASSERT_EQ(settings.app.windows.size(), 1u);
    EXPECT_EQ(settings.app.windows[0], *main_window_settings());
    EXPECT_EQ(settings.app.security, SecuritySettings{});
    EXPECT_FALSE(settings.app.security.freeze_prototype);
    EXPECT_EQ(settings.build.frontend_dist, "../dist");
    EXPECT_EQ(
        settings.packaging.icons,
        (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                  "icons/icon.icns", "icons/icon.ico"}));
    EXPECT_FALSE(settings.packaging.webview_runtime_folder.has_value());

    // The component settings hold exactly the updater's entry.
    ASSERT_EQ(settings.components.size(), 1u);
    EXPECT_EQ(settings.components.begin()->first, "updater");
    // The sole component entry must also pass the updater reader, not merely be present under its
    // key.
    EXPECT_TRUE(read_updater_settings(settings.components).ok());

    // The package version is parsed from the settings' text, and version_text renders it back
    // unchanged, with no pre-release or build part.
    EXPECT_EQ(context.package.name, *settings.product_name);
    EXPECT_EQ(version_text(context.package.version), *settings.version);
    EXPECT_TRUE(context.package.version.pre_release.empty());
    EXPECT_TRUE(context.package.version.build.empty());
    EXPECT_EQ(context.package.package_name, "quorlen-desktop");
    EXPECT_TRUE(context.package.authors.empty());
    EXPECT_TRUE(context.package.description.empty());

    EXPECT_FALSE(context.default_window_icon.has_value());
    // Desktop access uses the built-in manifests and an empty grant table, whose default still
    // guards the program's own commands.
    EXPECT_EQ(context.access.manifests(), built_in_permission_manifests());
    EXPECT_EQ(context.access.grant_table(), CommandGrantTable{});
    EXPECT_TRUE(context.access.grant_table().guards_app_commands);
    EXPECT_EQ(context.pages.list_built_in_pages().size(), 1u);
    EXPECT_TRUE(context.pages.find_built_in_page("/index.html").has_value());
}

TEST(AppContext, InstituteBuildDiffersInIdentifierAndGrants) {
    const AppContext desktop = build(desktop_edition());
    const AppContext institute = build(institute_edition());
    EXPECT_TRUE(is_institute_edition(institute.settings));
    EXPECT_EQ(institute.settings.app, desktop.settings.app);
    EXPECT_EQ(institute.settings.components, desktop.settings.components);
    EXPECT_EQ(institute.package, desktop.package);
    const CommandGrantTable grants = institute.access.grant_table();
    // The institute's one grant declaration resolves to exactly its two allowed program commands.
    EXPECT_EQ(grants.allowed_commands.size(), 2u);
    EXPECT_TRUE(grants.allowed_commands.contains("set_app_icon"));
    EXPECT_TRUE(grants.allowed_commands.contains("set_app_title"));
    EXPECT_FALSE(desktop == institute);
}

TEST(AppContext, TwoBuildsAreEqual) {
    // The build is repeatable: two runs from the same inputs compare equal.
    EXPECT_EQ(build(desktop_edition()), build(desktop_edition()));
    EXPECT_EQ(build(institute_edition()), build(institute_edition()));
}

TEST(AppContext, DefaultIconComesFromTheLoader) {
    const IconImage icon{{1, 2, 3, 4}, 1, 1};
    EXPECT_EQ(build(desktop_edition(), [&] { return std::optional<IconImage>(icon); })
                  .default_window_icon,
              icon);
    EXPECT_FALSE(build(desktop_edition(), [] {
                     return std::optional<IconImage>();
                 }).default_window_icon.has_value());
}

TEST(AppContext, BrokenGrantDeclarationFailsTheBuild) {
    EditionDeclaration broken = institute_edition();
    // An unprefixed identifier is looked up in the program's own manifest, so the error shows it
    // with the __app-acl__ prefix, and an unknown permission fails the whole build.
    broken.grants[0].permissions.push_back("allow-nothing");
    auto context = build_app_context(built_in_page_table(), broken);
    ASSERT_FALSE(context.ok());
    EXPECT_EQ(context.error(), "unknown permission __app-acl__:allow-nothing");
}

TEST(ContextCreationThread, BuildsOnAThreadOfItsOwn) {
    auto context = context_creation_thread(built_in_page_table(), institute_edition());
    ASSERT_TRUE(context.ok()) << context.error();
    EXPECT_EQ(*context, build(institute_edition()));
    // 8388608 is 8 × 1024 × 1024, the 8MiB stack size named in the death test's expected message.
    EXPECT_EQ(kContextThreadStack, 8388608u);
}

TEST(ContextCreationThread, TheThreadCarriesItsName) {
    char name[16] = "";
    int read = -1;
    // The loader runs on the creation thread, so reading pthread_self()'s name inside it gives
    // that thread's name; 16 bytes is the Linux thread-name limit including the NUL.
    const DefaultIconLoader loader = [&]() -> std::optional<IconImage> {
        read = pthread_getname_np(pthread_self(), name, sizeof name);
        return std::nullopt;
    };
    auto context = context_creation_thread(built_in_page_table(), desktop_edition(), loader);
    ASSERT_TRUE(context.ok()) << context.error();
    ASSERT_EQ(read, 0);
    EXPECT_STREQ(name, "corvela-context");
}

TEST(ContextCreationThread, BuildFailureIsPassedOn) {
    EditionDeclaration broken = desktop_edition();
    broken.grants.push_back(GrantDeclaration{{"updater:allow-nothing"}, {}, {"main"}, {}});
    auto context = context_creation_thread(built_in_page_table(), broken);
    ASSERT_FALSE(context.ok());
    EXPECT_EQ(context.error(), "unknown permission updater:allow-nothing");
}

// Returns the process's mapped size in bytes, or 0 if no VmSize line is found; substr(7) drops the
// label, and stoull skips the padding and stops at the kB unit, so "VmSize:  20480 kB" gives
// 20971520.
std::size_t current_address_space() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// The caller prints the failure and exits with 101, as the entry point does.
void build_with_no_room_for_the_stack() {
    // Only 4 MiB more than is already mapped is allowed, less than the 8MiB thread stack, so
    // thread creation fails; exiting 0 on success makes the exit-code check fail.
    const rlim_t limit = current_address_space() + 4 * 1024 * 1024;
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
    auto context = context_creation_thread(built_in_page_table(), desktop_edition());
    if (context.ok()) std::exit(0);
    std::cerr << context.error() << std::endl;
    std::exit(101);
}

TEST(ContextCreationThreadDeathTest, ThreadThatCannotStartIsReported) {
    // The threadsafe style runs the statement in a freshly started child process, so the lowered
    // limit applies only there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(build_with_no_room_for_the_stack(), ::testing::ExitedWithCode(101),
                "^unable to create thread with 8MiB stack: Resource temporarily unavailable "
                "\\(os error 11\\)");
}

}  // namespace
}  // namespace corvela
