/*
 * Tests start-up reapplication, resetting to the default icon, and applying a PNG icon against a
 * fake shell. The shell's data folder holds app-icon.choice, app-icon.png and generated .ico
 * files. RecordingServices captures reported error lines and shortcut refreshes.
 * restore_app_icon_at_start re-applies the recorded logo or default without changing the choice or
 * the picture. reset_to_default_icon and apply_png_icon change the window icon, the icon files and
 * the shortcuts, and when asked to save they also change the stored choice and picture. All of
 * these run under icon_lock.
 */
#include "app_icon/icon_reset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

#include "app_icon/branding_files.h"
#include "app_icon/png_icon.h"
#include "fake_branding_shell.h"

namespace corvela::app_icon {
namespace {

using testing::BrandingShell;
using testing::file_text;
using testing::icon_files;
using testing::RecordingServices;

// Planted as an earlier generated icon file to show whether a run removes or keeps old icon files.
constexpr const char* kStaleIcon = "app-icon-00000000000000aa.ico";

// Parent folders are created first, so tests can also plant a directory where a file is expected.
void write(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes, and so flushes, at the end of the statement, before the code
    // under test reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string picture_text(std::uint8_t shade = 0) {
    const auto png = testing::test_png(40, shade);
    return std::string(png.begin(), png.end());
}

// Nothing: the stale file stays, with no refresh and no window icon. Logo: one new icon file, one
// refresh and one window image. Default: no icon files, a refresh with no file and the default
// window icon.
enum class Expect { Nothing, Logo, Default };

struct StartCase {
    std::string name;
    std::optional<std::string> choice;   // app-icon.choice, when present
    std::optional<std::string> picture;  // app-icon.png, when present
    Expect expect;
    std::string line;  // the one standard-error line, or none
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StartUpReapply : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUpReapply, ReappliesWhatTheChoiceFileRecords) {
    const StartCase& c = GetParam();
    BrandingShell shell;
    RecordingServices recorder;
    const auto folder = shell.data_folder_;
    // Every case starts with the stale icon, so Logo and Default show that it is replaced or
    // removed and Nothing shows that it is kept.
    write(folder / kStaleIcon, "an older icon file");
    if (c.choice) write(folder / "app-icon.choice", *c.choice);
    if (c.picture) write(folder / "app-icon.png", *c.picture);

    restore_app_icon_at_start(shell, recorder.services());

    if (c.line.empty()) {
        // The streamed front() is only evaluated when the check fails, that is, when the list is
        // not empty.
        EXPECT_TRUE(recorder.reported().empty()) << recorder.reported().front();
    } else {
        EXPECT_EQ(recorder.reported(), std::vector<std::string>{c.line});
    }
    // A start only re-applies: the choice and the picture stay as they were.
    EXPECT_EQ(file_text(folder / "app-icon.choice"), c.choice);
    EXPECT_EQ(file_text(folder / "app-icon.png"), c.picture);

    const auto icons = icon_files(folder);
    const auto refreshes = recorder.refreshed();
    const auto window_icons = shell.window_->icons();
    switch (c.expect) {
        case Expect::Nothing:
            EXPECT_EQ(icons, std::vector<std::string>{kStaleIcon});
            EXPECT_TRUE(refreshes.empty());
            EXPECT_TRUE(window_icons.empty());
            break;
        case Expect::Logo:
            ASSERT_EQ(icons.size(), 1u);
            EXPECT_NE(icons[0], kStaleIcon);
            ASSERT_EQ(refreshes.size(), 1u);
            // The refresh points shortcuts at the full path of the new icon file.
            EXPECT_EQ(refreshes[0].icon_file, (folder / icons[0]).string());
            ASSERT_EQ(window_icons.size(), 1u);
            EXPECT_EQ(window_icons[0].width, 256u);
            break;
        case Expect::Default:
            EXPECT_TRUE(icons.empty());
            ASSERT_EQ(refreshes.size(), 1u);
            EXPECT_EQ(refreshes[0].icon_file, std::nullopt);
            EXPECT_EQ(window_icons, std::vector<IconImage>{testing::default_icon()});
            break;
    }
}

// Only lowercase logo or default count, after trimming spaces, tabs, CR/LF and U+3000. Other
// casing, other words, empty text and invalid UTF-8 do nothing silently, as do 5000 leading
// spaces, which shows a size limit applies before trimming. default ignores a stored picture. logo
// with a missing, non-PNG or 1'048'577-byte picture reports one line.
INSTANTIATE_TEST_SUITE_P(
    States, StartUpReapply,
    ::testing::Values(
        StartCase{"never_chosen", std::nullopt, std::nullopt, Expect::Nothing, ""},
        StartCase{"never_chosen_with_picture", std::nullopt, picture_text(), Expect::Nothing, ""},
        StartCase{"logo", "logo", picture_text(), Expect::Logo, ""},
        StartCase{"logo_crlf", "logo\r\n", picture_text(), Expect::Logo, ""},
        StartCase{"logo_blanks", " \tlogo \u3000", picture_text(), Expect::Logo, ""},
        StartCase{"default", "default", std::nullopt, Expect::Default, ""},
        StartCase{"default_newline", "default\n", std::nullopt, Expect::Default, ""},
        StartCase{"default_with_picture", "default", picture_text(), Expect::Default, ""},
        StartCase{"capital_logo", "Logo", picture_text(), Expect::Nothing, ""},
        StartCase{"upper_logo", "LOGO", picture_text(), Expect::Nothing, ""},
        StartCase{"upper_default", "DEFAULT", std::nullopt, Expect::Nothing, ""},
        StartCase{"other_word", "custom", picture_text(), Expect::Nothing, ""},
        StartCase{"empty_choice", "", picture_text(), Expect::Nothing, ""},
        StartCase{"not_utf8", "logo\xff", picture_text(), Expect::Nothing, ""},
        StartCase{"oversized_choice", std::string(5000, ' ') + "logo", picture_text(),
                  Expect::Nothing, ""},
        StartCase{"logo_without_picture", "logo", std::nullopt, Expect::Nothing,
                  "app icon at start: No such file or directory (os error 2)"},
        StartCase{"logo_with_text_picture", "logo", "just text", Expect::Nothing,
                  "app icon at start: not a PNG"},
        StartCase{"logo_with_oversized_picture", "logo", std::string(1'048'577, 'x'),
                  Expect::Nothing, "app icon at start: picture is over 1 MB"}),
    [](const auto& case_info) { return case_info.param.name; });

// Nothing is reported and nothing is refreshed.
TEST(StartUpReapply, AnUnknownDataFolderEndsQuietly) {
    BrandingShell shell;
    shell.data_folder_unknown = true;
    RecordingServices recorder;
    restore_app_icon_at_start(shell, recorder.services());
    EXPECT_TRUE(recorder.reported().empty());
    EXPECT_TRUE(recorder.refreshed().empty());
}

TEST(StartUpReapply, WaitsForTheIconLock) {
    BrandingShell shell;
    RecordingServices recorder;
    write(shell.data_folder_ / "app-icon.choice", "default");
    // Holding icon_lock here keeps the start-up call on the other thread from refreshing.
    std::unique_lock held(icon_lock());
    auto done = std::async(std::launch::async,
                           [&] { restore_app_icon_at_start(shell, recorder.services()); });
    // After 300 ms the call is still blocked; once the lock is released it must finish within 10 s
    // with one refresh.
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_TRUE(recorder.refreshed().empty());
    held.unlock();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(recorder.refreshed().size(), 1u);
}

TEST(StartUpReapply, AMissingIconFileIsMadeAgain) {
    BrandingShell shell;
    RecordingServices recorder;
    const auto picture = testing::test_png(40);
    ASSERT_TRUE(apply_png_icon(shell, picture, true, recorder.services()));
    const auto icons = icon_files(shell.data_folder_);
    ASSERT_EQ(icons.size(), 1u);
    // Only the generated icon file is deleted; the stored choice and picture stay.
    std::filesystem::remove(shell.data_folder_ / icons[0]);

    restore_app_icon_at_start(shell, recorder.services());
    // A start with the stored choice and picture makes a file with the same name again, because
    // the name follows from the file's bytes.
    EXPECT_EQ(icon_files(shell.data_folder_), icons);
}

TEST(ResetToDefaultIcon, WithSaveRecordsDefaultAndRemovesPictureAndIconFiles) {
    BrandingShell shell;
    RecordingServices recorder;
    write(shell.data_folder_ / "app-icon.choice", "logo");
    write(shell.data_folder_ / "app-icon.png", picture_text());
    write(shell.data_folder_ / kStaleIcon, "x");
    // A second stale icon checks that every icon file is removed, not just one.
    write(shell.data_folder_ / "app-icon-00000000000000bb.ico", "y");

    ASSERT_TRUE(reset_to_default_icon(shell, true, recorder.services()));
    EXPECT_EQ(file_text(shell.data_folder_ / "app-icon.choice"), "default");
    EXPECT_FALSE(std::filesystem::exists(shell.data_folder_ / "app-icon.png"));
    EXPECT_TRUE(icon_files(shell.data_folder_).empty());
}

TEST(ResetToDefaultIcon, WithoutAStoredPictureIsNoFailure) {
    BrandingShell shell;
    RecordingServices recorder;
    ASSERT_TRUE(reset_to_default_icon(shell, true, recorder.services()));
    EXPECT_EQ(file_text(shell.data_folder_ / "app-icon.choice"), "default");
}

TEST(ResetToDefaultIcon, AFailedChoiceWriteKeepsTheStoredLogoWhole) {
    BrandingShell shell;
    RecordingServices recorder;
    const std::string picture = picture_text();
    write(shell.data_folder_ / "app-icon.png", picture);
    write(shell.data_folder_ / kStaleIcon, "x");
    // Something that cannot be replaced by a file stands where the choice goes.
    write(shell.data_folder_ / "app-icon.choice" / "blocker", "x");

    auto reset = reset_to_default_icon(shell, true, recorder.services());
    ASSERT_FALSE(reset);
    EXPECT_NE(reset.error().find(" (os error "), std::string::npos) << reset.error();
    // The picture and the stale icon survive, so removing them must come after the choice write
    // succeeds.
    EXPECT_EQ(file_text(shell.data_folder_ / "app-icon.png"), picture);
    EXPECT_EQ(icon_files(shell.data_folder_), std::vector<std::string>{kStaleIcon});
    // The window and the shortcuts went back all the same.
    EXPECT_EQ(shell.window_->icons(), std::vector<IconImage>{testing::default_icon()});
    EXPECT_EQ(recorder.refreshed().size(), 1u);
}

TEST(ResetToDefaultIcon, AnUnknownDataFolderStillResetsWindowAndShortcuts) {
    BrandingShell shell;
    shell.data_folder_unknown = true;
    RecordingServices recorder;
    auto reset = reset_to_default_icon(shell, true, recorder.services());
    ASSERT_FALSE(reset);
    // The call fails with "unknown path", yet the window and shortcuts are still reset, with no
    // icon file.
    EXPECT_EQ(reset.error(), "unknown path");
    EXPECT_EQ(shell.window_->icons(), std::vector<IconImage>{testing::default_icon()});
    ASSERT_EQ(recorder.refreshed().size(), 1u);
    EXPECT_EQ(recorder.refreshed()[0].icon_file, std::nullopt);
}

TEST(ResetToDefaultIcon, WithoutADefaultIconTheWindowKeepsItsIcon) {
    BrandingShell shell;
    // Without a default window icon, the window's icons are left unset.
    shell.context_.default_window_icon.reset();
    RecordingServices recorder;
    ASSERT_TRUE(reset_to_default_icon(shell, false, recorder.services()));
    EXPECT_TRUE(shell.window_->icons().empty());
    EXPECT_EQ(recorder.refreshed().size(), 1u);
    // With save false, no choice file is written.
    EXPECT_FALSE(std::filesystem::exists(shell.data_folder_ / "app-icon.choice"));
}

TEST(ApplyPngIcon, WithoutSaveLeavesPictureAndChoiceAlone) {
    BrandingShell shell;
    RecordingServices recorder;
    write(shell.data_folder_ / "app-icon.choice", "default");
    ASSERT_TRUE(apply_png_icon(shell, testing::test_png(20), false, recorder.services()));
    EXPECT_EQ(file_text(shell.data_folder_ / "app-icon.choice"), "default");
    EXPECT_FALSE(std::filesystem::exists(shell.data_folder_ / "app-icon.png"));
    // An icon file is still made even though nothing is saved.
    EXPECT_EQ(icon_files(shell.data_folder_).size(), 1u);
}

TEST(ApplyPngIcon, WithoutAMainWindowFilesAndShortcutsStillChange) {
    // The shell is built with false as its second argument; files, the choice and the refresh must
    // still change.
    BrandingShell shell(kInstituteIdentifier, false);
    RecordingServices recorder;
    ASSERT_TRUE(apply_png_icon(shell, testing::test_png(20), true, recorder.services()));
    EXPECT_EQ(icon_files(shell.data_folder_).size(), 1u);
    EXPECT_EQ(file_text(shell.data_folder_ / "app-icon.choice"), "logo");
    EXPECT_EQ(recorder.refreshed().size(), 1u);
}

TEST(ApplyPngIcon, AFailedPictureWriteSetsNoWindowIconAndStartsNoRefresh) {
    BrandingShell shell;
    RecordingServices recorder;
    // A directory at the picture path makes the picture write fail.
    write(shell.data_folder_ / "app-icon.png" / "blocker", "x");
    auto applied = apply_png_icon(shell, testing::test_png(20), true, recorder.services());
    ASSERT_FALSE(applied);
    EXPECT_NE(applied.error().find(" (os error "), std::string::npos) << applied.error();
    EXPECT_FALSE(std::filesystem::exists(shell.data_folder_ / "app-icon.choice"));
    EXPECT_TRUE(shell.window_->icons().empty());
    EXPECT_TRUE(recorder.refreshed().empty());
    // The new icon file stays; the next apply finds it.
    EXPECT_EQ(icon_files(shell.data_folder_).size(), 1u);
}

}  // namespace
}  // namespace corvela::app_icon
