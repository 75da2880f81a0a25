/*
 * Tests setup_main_window, which builds the main window from the app context and then runs its
 * helper steps in a fixed order, and read_file_to_text, which loads the stored title. InlineLoop
 * and the parts' spawn_thread run posted tasks and thread bodies at once on the test thread, so
 * the shared log holds the exact order of setup's steps. SetupParts lets each test swap the
 * permission, reveal, update, icon, title and watcher steps for loggers; the institute edition
 * adds icon and title restoring before the watcher. The read tests pin the byte limit and the rule
 * that a cut never splits a UTF-8 character.
 */
#include "main/setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app_icon/window_title.h"
#include "config/app_context.h"
#include "config/build_settings.h"
#include "fake_shell.h"

namespace corvela {
namespace {

// An event loop whose thread is the test's own: every request runs at once.
class InlineLoop : public EventLoop {
  public:
    // Running the task inline and reporting success means whatever setup posts has finished before
    // post returns.
    bool post(std::function<void()> task) override {
        task();
        return true;
    }
    // Reports every caller as on the loop thread, so code that checks this goes ahead directly.
    bool is_loop_thread() const override { return true; }
};

// A shell that keeps the builder it was given and logs what was asked of it.
class RecordingShell : public Shell {
  public:
    // The log is held by reference, so entries land in the fixture's vector; the fixture must
    // outlive the shell.
    RecordingShell(AppContext context, std::vector<std::string>& log)
        : context_(std::move(context)), log_(log) {}

    const AppContext& context() const override { return context_; }
    EventLoop& event_loop() override { return loop_; }
    std::shared_ptr<WebView> find_webview(std::string_view) const override { return nullptr; }
    std::shared_ptr<Window> find_window(std::string_view) const override { return nullptr; }
    Result<WindowBuilder> window_builder(const WindowSettings& entry) override {
        return WindowBuilder(entry);
    }
    // The builder is kept before the failure check, so a test can inspect what setup asked for
    // even when the build fails; "build" is logged first to anchor the order.
    Result<MainWindow> build_window(WindowBuilder builder) override {
        log_.push_back("build");
        built = std::make_unique<WindowBuilder>(std::move(builder));
        if (fail_build) return Err("no display");
        return MainWindow{std::make_shared<testing::FakeWindow>(),
                          std::make_shared<testing::FakeWebView>()};
    }
    // Aborts if reached, so a setup path that opens dialogs fails loudly.
    DialogService& dialog_service() override { std::abort(); }
    AsyncRuntime& runtime() override { return AsyncRuntime::shared(); }
    std::shared_ptr<Component> component(std::string_view) const override { return nullptr; }
    Result<std::filesystem::path> app_data_folder() const override { return Err("unused"); }

    std::unique_ptr<WindowBuilder> built;
    bool fail_build = false;

  private:
    AppContext context_;
    InlineLoop loop_;
    std::vector<std::string>& log_;
};

class SetupTest : public ::testing::Test {
  protected:
    // The context comes from the built-in page table and the chosen edition; the shell takes it by
    // move.
    std::shared_ptr<RecordingShell> make_shell(const EditionDeclaration& edition) {
        auto context = build_app_context(built_in_page_table(), edition);
        EXPECT_TRUE(context.ok());
        return std::make_shared<RecordingShell>(std::move(*context), log);
    }

    // Parts that log each use; thread bodies run at once on the test's thread.
    SetupParts logging_parts() {
        // Every part is replaced: the guards allow everything, permission requests get Default,
        // and each other part appends a fixed entry to log.
        SetupParts parts;
        parts.guard_navigation = [](const Url&) { return true; };
        parts.guard_new_window = [](const Url&) { return NewWindowAnswer::Allow; };
        parts.decide_permission_request = [](const std::shared_ptr<WebView>&, PermissionKind) {
            return PermissionAnswer::Default;
        };
        parts.grant_media_permissions = [this](WebView&) { log.push_back("grant media"); };
        // Logs whether maximising was asked for, so the tests can check the flag setup passes on.
        parts.reveal_fallback_thread = [this](MainWindow, bool maximize) {
            log.push_back(std::string("reveal fallback ") + (maximize ? "maximised" : "plain"));
        };
        // The update and watcher parts keep the flag they receive, so the test can compare it with
        // the one handed to setup.
        parts.update_prompt_thread = [this](ShellHandle, SharedFlag flag) {
            log.push_back("update prompt");
            update_flag = flag;
        };
        parts.restore_app_icon_at_start = [this](ShellHandle) { log.push_back("icon re-apply"); };
        parts.watch_test_section = [this](MainWindow, SharedFlag flag) {
            log.push_back("watcher");
            watcher_flag = flag;
        };
        // Returns whatever the test put in title_file, so nullopt plays the case of no known path.
        parts.title_file_path = [this](const ShellHandle&) {
            log.push_back("title file");
            return title_file;
        };
        // Brackets non-empty text and gives nullopt for none or empty, so a "title [..]" entry
        // proves the file's text went through sanitizing into set_main_window_title.
        parts.sanitize_window_title = [this](const std::optional<std::string>& text) {
            log.push_back("sanitize " + text.value_or("<none>"));
            return text && !text->empty() ? std::optional<std::string>("[" + *text + "]")
                                          : std::nullopt;
        };
        parts.set_main_window_title = [this](const ShellHandle&, const std::string& title) {
            log.push_back("title " + title);
        };
        // Runs the body inline and reports success, which makes the start order of the threads
        // fixed.
        parts.spawn_thread = [](std::function<void()> body) -> Status {
            body();
            return {};
        };
        return parts;
    }

    // Shared by the parts and RecordingShell, so shell and part entries interleave in one order.
    std::vector<std::string> log;
    std::optional<std::filesystem::path> title_file;
    SharedFlag update_flag, watcher_flag;
};

TEST_F(SetupTest, DesktopEditionCreatesTheHiddenWhiteWindowAndStartsItsThreadsInOrder) {
    auto shell = make_shell(desktop_edition());
    SharedFlag in_test = make_shared_flag();
    ASSERT_TRUE(setup_main_window(in_test, shell, logging_parts()).ok());
    // Desktop order: build, grant, reveal fallback with maximising, update prompt, watcher, and no
    // icon or title steps.
    EXPECT_EQ(log, (std::vector<std::string>{"build", "grant media", "reveal fallback maximised",
                                             "update prompt", "watcher"}));

    const WindowBuilder& built = *shell->built;
    EXPECT_EQ(built.settings.label, "main");
    // The window is built hidden with an opaque white background; the reveal shows it later.
    EXPECT_FALSE(built.settings.visible);
    EXPECT_EQ(built.settings.background_color, (Color{255, 255, 255, 255}));
    EXPECT_EQ(built.settings.title, "Corvela");
    // Exactly one init script, injected into the main frame only, with the edition filled as false
    // and the version as "0.1.2".
    ASSERT_EQ(built.init_scripts.size(), 1u);
    EXPECT_TRUE(built.init_scripts[0].main_frame_only);
    EXPECT_NE(built.init_scripts[0].source.find("var institute = false;"), std::string::npos);
    EXPECT_NE(built.init_scripts[0].source.find("version: \"0.1.2\","), std::string::npos);
    // All four handlers must be installed on the builder before it is built.
    EXPECT_TRUE(built.page_load && built.navigation && built.new_window &&
                built.permission_request);
    // The main frame is kept on the hosts whose links stay in the window.
    EXPECT_EQ(built.main_frame_only_hosts,
              (std::vector<std::string>{std::string(kServiceHost), std::string(kServiceWwwHost),
                                        std::string(kSignInHost)}));
    // Both threads share the entry point's flag.
    EXPECT_EQ(update_flag, in_test);
    EXPECT_EQ(watcher_flag, in_test);
}

TEST_F(SetupTest, InstituteEditionRestoresTheStoredTitleBeforeTheWatcherStarts) {
    // Written in binary mode so no newline translation changes the bytes read back.
    title_file = std::filesystem::path(::testing::TempDir()) / "app-title.txt";
    std::ofstream(*title_file, std::ios::binary) << "Kings College";
    auto shell = make_shell(institute_edition());
    ASSERT_TRUE(setup_main_window(make_shared_flag(), shell, logging_parts()).ok());
    // The institute edition inserts icon re-apply, title-file lookup, sanitizing and setting the
    // title between the update prompt and the watcher, so the watcher starts with the restored
    // title.
    EXPECT_EQ(log, (std::vector<std::string>{"build", "grant media", "reveal fallback maximised",
                                             "update prompt", "icon re-apply", "title file",
                                             "sanitize Kings College", "title [Kings College]",
                                             "watcher"}));
    EXPECT_NE(shell->built->init_scripts[0].source.find("var institute = true;"),
              std::string::npos);
    std::filesystem::remove(*title_file);
}

TEST_F(SetupTest, AMissingOrUnreadableTitleFileKeepsTheEntrysTitle) {
    auto shell = make_shell(institute_edition());
    // No path at all, a path to nothing, and a file that is not UTF-8.
    const auto bad = std::filesystem::path(::testing::TempDir()) / "not-utf8.txt";
    // A lone 0xE9 lead byte with nothing after it is not valid UTF-8.
    std::ofstream(bad, std::ios::binary) << "caf\xe9";
    // No path, a path under a regular file (which cannot exist) and the invalid file itself; each
    // must leave no bracketed title in the log, so the window keeps the entry's title.
    for (std::optional<std::filesystem::path> path :
         {std::optional<std::filesystem::path>(), std::optional(bad / "missing"),
          std::optional(bad)}) {
        // Cleared on each pass so every path is judged on its own run.
        log.clear();
        title_file = path;
        ASSERT_TRUE(setup_main_window(make_shared_flag(), shell, logging_parts()).ok());
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& e) { return e.starts_with("title ["); }),
                  0);
    }
    std::filesystem::remove(bad);
}

// Every case must give the first 60 code points: "Kings College " is 14 code points, so four
// repeats (56) plus "King" make 60, and "x" + 59 é or "ab" + 58 emoji also make 60.
TEST_F(SetupTest, ALongTitleFileShowsItsFirstSixtyCodePointsAsAShortOneDoes) {
    title_file = std::filesystem::path(::testing::TempDir()) / "app-title.txt";
    auto shell = make_shell(institute_edition());
    // Repeats `unit` after `lead` to 70 KiB; each of the last three puts a character across
    // the read limit.
    const auto long_text = [](std::string lead, const std::string& unit) {
        while (lead.size() < 70 * 1024) lead += unit;
        return lead;
    };
    // Builds the expected title by appending unit count times after lead.
    const auto repeat = [](std::string lead, const std::string& unit, int count) {
        for (int i = 0; i < count; ++i) lead += unit;
        return lead;
    };
    // Byte example across a 64 KiB (65536-byte) limit: "x" + é (2 bytes) puts a lead byte at the
    // last position, and 65536 = 3 × 21845 + 1 leaves one byte of a € (3 bytes) inside.
    const struct {
        std::string content;
        std::string title;
    } cases[] = {
        {long_text("", "Kings College "), repeat("", "Kings College ", 4) + "King"},
        {long_text("x", "\u00e9"), repeat("x", "\u00e9", 59)},
        {long_text("", "\u20ac"), repeat("", "\u20ac", 60)},
        {long_text("ab", "\U0001F600"), repeat("ab", "\U0001F600", 58)},
    };
    for (const auto& c : cases) {
        // Truncated so each case fully replaces the last one's content.
        std::ofstream(*title_file, std::ios::binary | std::ios::trunc) << c.content;
        log.clear();
        SetupParts parts = logging_parts();
        // The app_icon sanitizer is used here so the sixty-code-point cut is checked end to end
        // after read_file_to_text.
        parts.sanitize_window_title = app_icon::sanitize_window_title;
        ASSERT_TRUE(setup_main_window(make_shared_flag(), shell, parts).ok());
        EXPECT_NE(std::find(log.begin(), log.end(), "title " + c.title), log.end()) << c.title;
    }
    std::filesystem::remove(*title_file);
}

TEST_F(SetupTest, AWindowThatCannotBeBuiltIsSetupsErrorAndStartsNoThread) {
    auto shell = make_shell(desktop_edition());
    shell->fail_build = true;
    // The build failure comes back as setup's own error, with its text unchanged.
    auto status = setup_main_window(make_shared_flag(), shell, logging_parts());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "no display");
    // Only "build" is logged: no grant, reveal or thread step runs after a failed build.
    EXPECT_EQ(log, std::vector<std::string>{"build"});
}

TEST(ReadFileToText, GivesUtf8TextOrNothing) {
    const auto dir = std::filesystem::path(::testing::TempDir());
    // A valid three-byte sequence is kept as is; "\xc3" followed by "(" is a lead byte without its
    // continuation.
    std::ofstream(dir / "good.txt", std::ios::binary) << "Zürich \xef\xbf\xbd";
    std::ofstream(dir / "bad.txt", std::ios::binary) << "\xc3(";
    EXPECT_EQ(read_file_to_text(dir / "good.txt"), "Zürich \xef\xbf\xbd");
    EXPECT_EQ(read_file_to_text(dir / "bad.txt"), std::nullopt);
    // A missing file gives nullopt, the same as invalid text.
    EXPECT_EQ(read_file_to_text(dir / "absent.txt"), std::nullopt);
}

TEST(ReadFileToText, ReadsAnOutsizedFileUpToTheLimitAndNeverHalfACharacter) {
    const auto dir = std::filesystem::path(::testing::TempDir());
    const std::size_t limit = kMaxStoredTextBytes;
    // Exactly limit bytes of ASCII, so every case's cut position is known.
    const std::string a(limit, 'a');
    // Example: "cut-3-after-2" is limit − 2 a's plus a 3-byte €, so two of its bytes fit and the
    // whole € is dropped; in "stray-continuation-at-limit" the last byte inside the limit is 0x80
    // with no lead byte, so the file is refused.
    const struct {
        std::string name;
        std::string content;
        std::optional<std::string> text;
    } cases[] = {
        {"limit", a, a},
        {"one-over", a + "b", a},
        // A character that ends exactly at the limit stays whole.
        {"whole-at-limit", a.substr(2) + "\u00e9" + "b", a.substr(2) + "\u00e9"},
        // A two-, three- and four-byte character across the limit is left out entirely.
        {"cut-2", a.substr(1) + "\u00e9", a.substr(1)},
        {"cut-3-after-1", a.substr(1) + "\u20ac", a.substr(1)},
        {"cut-3-after-2", a.substr(2) + "\u20ac", a.substr(2)},
        {"cut-4-after-3", a.substr(3) + "\U0001F600", a.substr(3)},
        // Bytes that are not UTF-8 inside the prefix still refuse the file.
        {"bad-before-limit", "caf\xe9" + a, std::nullopt},
        {"stray-continuation-at-limit", a.substr(1) + "\x80" + "b", std::nullopt},
    };
    for (const auto& c : cases) {
        std::ofstream(dir / c.name, std::ios::binary) << c.content;
        const auto text = read_file_to_text(dir / c.name);
        // Sizes only: the texts are 64 KiB long.
        EXPECT_TRUE(text == c.text) << c.name << ": got " << (text ? text->size() : 0)
                                    << " bytes, expected " << (c.text ? c.text->size() : 0);
        std::filesystem::remove(dir / c.name);
    }
}

}  // namespace
}  // namespace corvela
