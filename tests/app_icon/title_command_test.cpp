/*
 * Tests the set_app_title command end to end against a fake shell. Each case runs the command
 * through a reply probe and then checks three things: what the page got back, the list of captions
 * recorded by the fake main window, and the title file in the shell's data folder. Clean titles
 * are set as the caption and also stored. Missing, null or blank titles restore the configured
 * title and delete the file. A non-string title or a bytes payload fails before anything changes.
 * The desktop edition is expected to ignore the command, and a missing window or unknown data
 * folder each skip only their own half of the work.
 */
#include "app_icon/title_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app_icon/main_window.h"
#include "fake_branding_shell.h"

namespace corvela::app_icon {
namespace {

using nlohmann::json;
using testing::BrandingShell;
using testing::file_text;
using testing::ReplyProbe;

// Runs the command and gives what the page received.
Result<json> run_title(const std::shared_ptr<BrandingShell>& shell, CommandArgs args) {
    ReplyProbe probe;
    set_app_title(testing::command_call("set_app_title", std::move(args), shell, probe));
    // A zero wait means the answer must already be queued when set_app_title returns; if it is
    // not, the fallback error keeps the helper from dereferencing an empty optional.
    auto answer = probe.wait(0);
    EXPECT_TRUE(answer.has_value()) << "the command answered before returning";
    return answer ? *answer : Err("no answer");
}

// The same path is checked for content, for deletion and in directory listings, so every test must
// agree on this one file name.
std::filesystem::path title_file(const BrandingShell& shell) {
    return shell.data_folder_ / "app-title.txt";
}

// title is the raw argument as sent by the page; shown is what both the caption and the stored
// file must hold after cleaning.
struct CleanTitleCase {
    json title;
    std::string shown;
};

class SetAppTitleClean : public ::testing::TestWithParam<CleanTitleCase> {};

TEST_P(SetAppTitleClean, SetsTheCaptionThenStoresTheCleanTitle) {
    auto shell = std::make_shared<BrandingShell>();
    auto answer = run_title(shell, json{{"title", GetParam().title}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, json(nullptr));
    // titles() records every caption set, so a one-element list proves the caption was set exactly
    // once, before the file is checked.
    EXPECT_EQ(shell->window_->titles(), std::vector<std::string>{GetParam().shown});
    EXPECT_EQ(file_text(title_file(*shell)), GetParam().shown);
}

// Cases follow the cleaning order: the cut to 60 code points comes before trimming, so two leading
// spaces plus 60 letters keep 2 spaces and 58 letters, and the trim then leaves 58; inner double
// spaces survive; tab, CR and U+0085 are dropped; text after a control that lies beyond the limit
// never appears.
INSTANTIATE_TEST_SUITE_P(
    Titles, SetAppTitleClean,
    ::testing::Values(CleanTitleCase{"Institut Nord", "Institut Nord"},
                      CleanTitleCase{std::string(100, 'a'), std::string(60, 'a')},
                      CleanTitleCase{"  " + std::string(60, 'b'), std::string(58, 'b')},
                      CleanTitleCase{" two  words ", "two  words"},
                      CleanTitleCase{"a\tb\rc\u0085d", "abcd"},
                      CleanTitleCase{std::string(60, 'c') + "\x01" + "more", std::string(60, 'c')},
                      CleanTitleCase{"Écoles \u4e2d", "Écoles \u4e2d"}));

// The parameter is the whole argument value, so the absent key and null arguments can be tested
// alongside null, empty and blank titles.
class SetAppTitleNone : public ::testing::TestWithParam<json> {};

TEST_P(SetAppTitleNone, RestoresTheConfiguredTitleAndDeletesTheFile) {
    auto shell = std::make_shared<BrandingShell>();
    // An existing file is created first, so the test can observe that the reset really deletes it.
    std::filesystem::create_directories(shell->data_folder_);
    std::ofstream(title_file(*shell)) << "Old";
    auto answer = run_title(shell, GetParam());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, json(nullptr));
    EXPECT_EQ(shell->window_->titles(), std::vector<std::string>{"Corvela"});
    EXPECT_FALSE(std::filesystem::exists(title_file(*shell)));
}

// Each of these, including a title made only of controls, cleans to nothing and is treated as a
// reset.
INSTANTIATE_TEST_SUITE_P(Arguments, SetAppTitleNone,
                         ::testing::Values(json::object(), json{{"title", nullptr}},
                                           json{{"title", ""}}, json{{"title", "   "}},
                                           json{{"title", "\n\t\x7f"}}, json(nullptr)));

// Resetting when no file exists still succeeds, and it still creates the data folder as a side
// effect.
TEST(SetAppTitle, ResetWithoutAFileIsNoFailure) {
    auto shell = std::make_shared<BrandingShell>();
    auto answer = run_title(shell, json{{"title", nullptr}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(std::filesystem::is_directory(shell->data_folder_)) << "the folder is created";
    EXPECT_EQ(shell->window_->titles(), std::vector<std::string>{"Corvela"});
}

TEST(SetAppTitle, AnArgumentOfAnotherTypeIsRejectedAndChangesNothing) {
    // Both editions reject a wrong type, so the argument check runs before the edition decides to
    // ignore the call.
    for (auto identifier : {kInstituteIdentifier, kDesktopIdentifier}) {
        auto shell = std::make_shared<BrandingShell>(identifier);
        auto answer = run_title(shell, json{{"title", 42}});
        ASSERT_FALSE(answer);
        EXPECT_TRUE(
            answer.error().starts_with("invalid args `title` for command `set_app_title`: "))
            << answer.error();
        EXPECT_TRUE(shell->window_->titles().empty());
        // An absent data folder proves neither a write nor a folder creation happened.
        EXPECT_FALSE(std::filesystem::exists(shell->data_folder_));
    }
}

TEST(SetAppTitle, ABytesPayloadIsRejected) {
    auto shell = std::make_shared<BrandingShell>();
    auto answer = run_title(shell, std::vector<std::uint8_t>{1, 2, 3});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(),
              "command set_app_title expected a value for key title but the IPC call used a "
              "bytes payload");
}

// Setting and resetting both answer null here, yet no caption is recorded and no folder appears.
TEST(SetAppTitle, TheDesktopEditionChangesNothing) {
    auto shell = std::make_shared<BrandingShell>(kDesktopIdentifier);
    for (json args : {json{{"title", "Mine"}}, json{{"title", nullptr}}}) {
        auto answer = run_title(shell, args);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, json(nullptr));
    }
    EXPECT_TRUE(shell->window_->titles().empty());
    EXPECT_FALSE(std::filesystem::exists(shell->data_folder_));
}

TEST(SetAppTitle, WithoutAMainWindowTheFileIsStillWritten) {
    // The false second argument builds a shell this test treats as having no main window; storing
    // the title must not depend on one.
    auto shell = std::make_shared<BrandingShell>(kInstituteIdentifier, false);
    ASSERT_TRUE(run_title(shell, json{{"title", "Alone"}}));
    EXPECT_EQ(file_text(title_file(*shell)), "Alone");
}

TEST(SetAppTitle, AnUnknownDataFolderStillChangesTheCaption) {
    auto shell = std::make_shared<BrandingShell>();
    // With the data folder unknown, the caption change still happens and the command still reports
    // success.
    shell->data_folder_unknown = true;
    ASSERT_TRUE(run_title(shell, json{{"title", "Caption only"}}));
    EXPECT_EQ(shell->window_->titles(), std::vector<std::string>{"Caption only"});
}

// A second write replaces the first through the atomic writer; the listing shows no temporary file
// remains beside the target.
TEST(SetAppTitle, ReplacingAStoredTitleLeavesNoTemporaryFiles) {
    auto shell = std::make_shared<BrandingShell>();
    ASSERT_TRUE(run_title(shell, json{{"title", "First"}}));
    ASSERT_TRUE(run_title(shell, json{{"title", "Second"}}));
    EXPECT_EQ(file_text(title_file(*shell)), "Second");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shell->data_folder_)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"app-title.txt"});
}

TEST(MainWebviewWindow, NeedsAWindowWhoseWebViewCarriesItsLabel) {
    BrandingShell shell;
    ASSERT_TRUE(main_webview_window(shell));
    // The web view labelled "main" sits in a window labelled otherwise.
    auto other = std::make_shared<testing::RecordingWindow>("other");
    // Linking the window and the web view both ways leaves the window label as the only mismatch,
    // so the lookup must compare labels and not just follow the links.
    other->webview_ = shell.webview_;
    shell.webview_->window_ = other;
    EXPECT_FALSE(main_webview_window(shell));
}

}  // namespace
}  // namespace corvela::app_icon
