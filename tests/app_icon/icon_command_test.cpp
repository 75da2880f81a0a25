/*
 * Tests set_app_icon end to end against BrandingShell: each command runs on the fixture's
 * one-thread worker while the test waits on a ReplyProbe, then the test inspects the data folder,
 * the recorded window icons, the shortcut refreshes and the report lines. A valid picture leaves
 * one hashed icon file, the stored PNG and a logo choice, and a null or missing picture resets to
 * the default. Bad text is answered with null and one report line while the stored state stays; an
 * argument of the wrong JSON type fails the call itself. The desktop edition changes nothing, and
 * the icon lock delays answers without holding up the shared run time.
 */
#include "app_icon/icon_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

#include "app_icon/branding_files.h"
#include "app_icon/icon_argument.h"
#include "fake_branding_shell.h"
#include "main/command_dispatch.h"

namespace corvela::app_icon {
namespace {

using nlohmann::json;
using testing::base64_encode;
using testing::BrandingShell;
using testing::file_text;
using testing::icon_files;
using testing::RecordingServices;
using testing::ReplyProbe;
using testing::test_png;

std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class SetAppIcon : public ::testing::Test {
  protected:
    // Runs the command on this test's own branding worker and waits for the page's answer.
    Result<json> run(CommandArgs args) {
        ReplyProbe probe;
        set_app_icon(testing::command_call("set_app_icon", std::move(args), shell, probe), worker,
                     recorder.services());
        auto answer = probe.wait();
        EXPECT_TRUE(answer.has_value()) << "no answer";
        // A missing answer becomes an error, so the caller's assertions fail instead of reading an
        // empty optional.
        return answer ? *answer : Err("no answer");
    }
    Result<json> run_png(const std::vector<std::uint8_t>& png) {
        return run(json{{"png", base64_encode(png)}});
    }
    std::filesystem::path data(std::string_view name) const { return shell->data_folder_ / name; }

    // Tests may replace shell before calling run, which always uses the current one.
    std::shared_ptr<BrandingShell> shell = std::make_shared<BrandingShell>();
    // One thread, so the fixture's commands run one after another.
    AsyncRuntime worker{1};
    RecordingServices recorder;
};

TEST_F(SetAppIcon, APictureBecomesWindowIconIconFileStoredPictureAndShortcuts) {
    const auto png = test_png(48);
    bool icon_file_there_during_refresh = false;
    // Checks, at the moment of the refresh, that the icon file handed to the shortcuts already
    // exists.
    recorder.during_refresh = [&](const std::optional<std::string>& icon) {
        icon_file_there_during_refresh = icon && std::filesystem::is_regular_file(*icon);
    };
    auto answer = run_png(png);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, json(nullptr));
    // front() is evaluated only for the failure message, that is only when the list is not empty.
    EXPECT_TRUE(recorder.reported().empty()) << recorder.reported().front();

    const auto icons = icon_files(shell->data_folder_);
    ASSERT_EQ(icons.size(), 1u);
    // Only the name's length is checked, because the sixteen characters after app-icon- depend on
    // the picture's bytes.
    EXPECT_EQ(icons[0].size(), std::string("app-icon-0123456789abcdef.ico").size());
    EXPECT_EQ(file_text(data("app-icon.png")), as_text(png));
    EXPECT_EQ(file_text(data("app-icon.choice")), "logo");

    const auto window_icons = shell->window_->icons();
    ASSERT_EQ(window_icons.size(), 1u);
    // The 48 px picture becomes a 256 by 256 window icon.
    EXPECT_EQ(window_icons[0].width, 256u);
    EXPECT_EQ(window_icons[0].height, 256u);
    EXPECT_EQ(window_icons[0].rgba.size(), 256u * 256u * 4u);

    const auto refreshes = recorder.refreshed();
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].display_name, "Corvela");
    EXPECT_EQ(refreshes[0].icon_file, (shell->data_folder_ / icons[0]).string());
    EXPECT_TRUE(icon_file_there_during_refresh);
}

TEST_F(SetAppIcon, TheSamePictureAgainWritesNoNewIconFile) {
    const auto png = test_png(64);
    ASSERT_TRUE(run_png(png));
    const auto icons = icon_files(shell->data_folder_);
    ASSERT_EQ(icons.size(), 1u);
    const auto icon = shell->data_folder_ / icons[0];
    const auto first_write = std::filesystem::last_write_time(icon);
    // An icon file already under its name is trusted: the name is the hash of its bytes.
    std::filesystem::last_write_time(icon, first_write - std::chrono::hours(1));

    ASSERT_TRUE(run_png(png));
    EXPECT_EQ(icon_files(shell->data_folder_), icons);
    // The unchanged, back-dated time shows the file was not rewritten, while the shortcuts were
    // still refreshed a second time.
    EXPECT_EQ(std::filesystem::last_write_time(icon), first_write - std::chrono::hours(1));
    EXPECT_EQ(recorder.refreshed().size(), 2u);
}

TEST_F(SetAppIcon, ANewPictureRemovesTheOlderIconFiles) {
    std::filesystem::create_directories(shell->data_folder_);
    // A stray older icon file must go as well.
    std::ofstream(data("app-icon-00000000000000aa.ico")) << "old";
    ASSERT_TRUE(run_png(test_png(32, 10)));
    const auto first = icon_files(shell->data_folder_);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(run_png(test_png(32, 200)));
    const auto second = icon_files(shell->data_folder_);
    ASSERT_EQ(second.size(), 1u);
    // Different shades give different bytes, and so a different file name.
    EXPECT_NE(first, second);
}

TEST_F(SetAppIcon, ADataUrlPrefixIsTakenOff) {
    const auto png = test_png(16);
    ASSERT_TRUE(run(json{{"png", "  data:image/png;base64," + base64_encode(png) + "\n"}}));
    EXPECT_TRUE(recorder.reported().empty());
    EXPECT_EQ(file_text(data("app-icon.png")), as_text(png));
}

struct BadArgumentCase {
    std::string name;
    std::string png;
    std::string line;
};

class SetAppIconBadArgument : public SetAppIcon,
                              public ::testing::WithParamInterface<BadArgumentCase> {};

TEST_P(SetAppIconBadArgument, WritesOneLineAndChangesNothing) {
    // A stored state that the failure must leave alone.
    ASSERT_TRUE(run_png(test_png(16)));
    const auto icons = icon_files(shell->data_folder_);
    const auto picture = file_text(data("app-icon.png"));

    auto answer = run(json{{"png", GetParam().png}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, json(nullptr));
    // The failure is reported as exactly one line with the app icon: prefix, while the page still
    // gets a successful null answer.
    EXPECT_EQ(recorder.reported(), std::vector<std::string>{GetParam().line});
    EXPECT_EQ(icon_files(shell->data_folder_), icons);
    EXPECT_EQ(file_text(data("app-icon.png")), picture);
    EXPECT_EQ(file_text(data("app-icon.choice")), "logo");
    EXPECT_EQ(shell->window_->icons().size(), 1u);
    EXPECT_EQ(recorder.refreshed().size(), 1u);
}

// Unlike decode_icon_argument, which yields no bytes for empty, blank or prefix-only text, the
// command reports all three as not a PNG.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SetAppIconBadArgument,
    ::testing::Values(
        BadArgumentCase{"empty", "", "app icon: not a PNG"},
        BadArgumentCase{"blanks", " \t\n", "app icon: not a PNG"},
        BadArgumentCase{"bare_prefix", "data:image/png;base64,", "app icon: not a PNG"},
        BadArgumentCase{"jpeg_url", "data:image/jpeg;base64,AAAA",
                        "app icon: not base64: Invalid symbol 58, offset 4."},
        BadArgumentCase{"no_padding",
                        "QUJD"
                        "QQ",
                        "app icon: not base64: Invalid padding"},
        BadArgumentCase{"text", base64_encode(std::string_view("hello, not a picture")),
                        "app icon: not a PNG"},
        BadArgumentCase{"too_long", std::string(MAX_BASE64_LENGTH + 1, 'A'),
                        "app icon: picture is over 1 MB"}),
    [](const auto& case_info) { return case_info.param.name; });

TEST_F(SetAppIcon, ATooSmallPictureIsRefused) {
    // 8 by 8 is below the 16 px minimum; it is refused before anything is written, and here there
    // is no earlier state to keep.
    RgbaPicture small{std::vector<std::uint8_t>(8 * 8 * 4, 255), 8};
    auto png = encode_png(small, false);
    ASSERT_TRUE(png);
    ASSERT_TRUE(run_png(*png));
    EXPECT_EQ(recorder.reported(),
              std::vector<std::string>{"app icon: picture must be square, 16 to 1024 px, got 8×8"});
    EXPECT_FALSE(std::filesystem::exists(data("app-icon.choice")));
    EXPECT_TRUE(shell->window_->icons().empty());
}

TEST_F(SetAppIcon, NoPictureResetsToTheDefaultIcon) {
    ASSERT_TRUE(run_png(test_png(16)));
    // Both a null png and a missing key reset, and running the second reset shows that resetting
    // also works when the default is already in place.
    for (json args : {json{{"png", nullptr}}, json::object()}) {
        auto answer = run(args);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(recorder.reported().empty());
        EXPECT_EQ(file_text(data("app-icon.choice")), "default");
        EXPECT_FALSE(std::filesystem::exists(data("app-icon.png")));
        EXPECT_TRUE(icon_files(shell->data_folder_).empty());
        EXPECT_EQ(shell->window_->icons().back(), testing::default_icon());
        // A reset still refreshes the shortcuts, now without an icon file.
        EXPECT_EQ(recorder.refreshed().back().icon_file, std::nullopt);
    }
}

TEST_F(SetAppIcon, AnArgumentOfAnotherTypeIsRejectedInBothEditions) {
    for (auto identifier : {kInstituteIdentifier, kDesktopIdentifier}) {
        // run uses the member shell, so replacing it switches the edition for the calls that
        // follow.
        shell = std::make_shared<BrandingShell>(identifier);
        for (json png : {json(42), json::object(), json::array({1}), json(true)}) {
            auto answer = run(json{{"png", png}});
            ASSERT_FALSE(answer);
            EXPECT_TRUE(
                answer.error().starts_with("invalid args `png` for command `set_app_icon`: "))
                << answer.error();
        }
        // A type error is found before the data folder is ever created.
        EXPECT_FALSE(std::filesystem::exists(shell->data_folder_));
    }
    EXPECT_TRUE(recorder.refreshed().empty());
}

TEST_F(SetAppIcon, TheDesktopEditionChangesNothing) {
    shell = std::make_shared<BrandingShell>(kDesktopIdentifier);
    // If this edition waited for the lock, run would time out and the answers would be missing.
    std::unique_lock held(icon_lock());  // answered without waiting for the lock
    for (json args : {json{{"png", base64_encode(test_png(16))}}, json{{"png", nullptr}},
                      json{{"png", "not base64"}}}) {
        auto answer = run(args);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, json(nullptr));
    }
    EXPECT_FALSE(std::filesystem::exists(shell->data_folder_));
    EXPECT_TRUE(recorder.reported().empty());
    EXPECT_TRUE(recorder.refreshed().empty());
    EXPECT_TRUE(shell->window_->icons().empty());
}

TEST_F(SetAppIcon, ThePageIsAnsweredOnlyOnceTheIconLockIsReleased) {
    std::unique_lock held(icon_lock());
    ReplyProbe probe;
    set_app_icon(testing::command_call("set_app_icon", json{{"png", nullptr}}, shell, probe),
                 worker, recorder.services());
    // Nothing arrives in 0.3 s while the test holds the lock; the answer follows once the lock is
    // released.
    EXPECT_FALSE(probe.wait(0.3).has_value());
    held.unlock();
    auto answer = probe.wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(*answer);
    EXPECT_EQ(file_text(data("app-icon.choice")), "default");
}

TEST(SetAppIconBurst, DoesNotHoldUpOtherTasksOfTheSharedRunTime) {
    auto shell = std::make_shared<BrandingShell>();
    RecordingServices recorder;
    // Two shared threads: if the waiting calls blocked them, the task spawned below could not run.
    AsyncRuntime shared{2};
    AsyncRuntime branding{1};
    const auto png = base64_encode(test_png(16));
    // The second handler runs set_app_icon on the separate one-thread branding runtime.
    const AppCommands commands{[](PageCommandCall) {},
                               [&](PageCommandCall call) {
                                   set_app_icon(std::move(call), branding, recorder.services());
                               }};

    // While the icon work cannot go on, a page keeps calling setIcon.
    std::unique_lock held(icon_lock());
    std::vector<ReplyProbe> probes(20);
    for (auto& probe : probes) {
        ASSERT_TRUE(dispatch_command(
            testing::command_call("set_app_icon", json{{"png", png}}, shell, probe), commands,
            shared));
    }
    // Another task of the shared run time, such as the update check, still runs.
    std::promise<void> ran;
    shared.spawn([&] { ran.set_value(); });
    // Being ready within 10 s shows that the twenty blocked calls do not hold the shared runtime.
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    held.unlock();
    for (auto& probe : probes) {
        auto answer = probe.wait();
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(*answer);
    }
    EXPECT_TRUE(recorder.reported().empty());
    // All twenty calls send the same picture, so one icon file remains.
    EXPECT_EQ(icon_files(shell->data_folder_).size(), 1u);
}

}  // namespace
}  // namespace corvela::app_icon
