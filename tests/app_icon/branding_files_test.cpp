/*
 * Tests the branding file helpers on real temporary folders: which files remove_stale_icon_files
 * deletes and which it keeps, how icon_dir creates the shell's data folder or reports why it
 * cannot, and that icon_lock is one mutex for the whole process.
 */
#include "app_icon/branding_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "fake_branding_shell.h"

namespace corvela::app_icon {
namespace {

using testing::BrandingShell;
using testing::TempFolder;

// Creates or overwrites a one-byte file; its content does not matter to the helpers under test.
void touch(const std::filesystem::path& path) {
    std::ofstream(path) << "x";
}

// Sorted so the expectations do not depend on the order of directory iteration.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Only names with the exact lowercase prefix app-icon- and suffix .ico go, and an empty middle as
// in app-icon-.ico still counts. A different case, an extra suffix or another branding file stays.
TEST(RemoveStaleIconFiles, DeletesOnlyGeneratedIconFilesByExactName) {
    TempFolder folder;
    for (const char* name : {"app-icon-.ico", "app-icon-0123456789abcdef.ico", "app-icon-1.ICO",
                             "App-icon-2.ico", "app-icon-3.ico.bak", "app-icon.png",
                             "app-icon.choice", "app-title.txt", "app-icon-4.icox"}) {
        touch(folder.path() / name);
    }
    remove_stale_icon_files(folder.path(), std::nullopt);
    EXPECT_EQ(names_in(folder.path()),
              (std::vector<std::string>{"App-icon-2.ico", "app-icon-1.ICO", "app-icon-3.ico.bak",
                                        "app-icon-4.icox", "app-icon.choice", "app-icon.png",
                                        "app-title.txt"}));
}

TEST(RemoveStaleIconFiles, KeepsTheCurrentIconFile) {
    TempFolder folder;
    for (const char* name : {"app-icon-aaaa.ico", "app-icon-bbbb.ico", "app-icon-cccc.ico"}) {
        touch(folder.path() / name);
    }
    remove_stale_icon_files(folder.path(), folder.path() / "app-icon-bbbb.ico");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"app-icon-bbbb.ico"});
}

TEST(RemoveStaleIconFiles, KeepIsComparedAsAPathNotAsText) {
    TempFolder folder;
    touch(folder.path() / "app-icon-aaaa.ico");
    // The same file named through a redundant separator is still the kept one.
    const std::filesystem::path keep = folder.path().string() + "//app-icon-aaaa.ico";
    remove_stale_icon_files(folder.path(), keep);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"app-icon-aaaa.ico"});
}

// Deletion is limited to regular files: both an empty and a non-empty folder with a matching name
// survive, while the matching file beside them goes.
TEST(RemoveStaleIconFiles, AFolderNamedLikeAnIconFileStays) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / "app-icon-dddd.ico");
    std::filesystem::create_directory(folder.path() / "app-icon-eeee.ico");
    touch(folder.path() / "app-icon-eeee.ico" / "inside");
    touch(folder.path() / "app-icon-ffff.ico");
    remove_stale_icon_files(folder.path(), std::nullopt);
    EXPECT_EQ(names_in(folder.path()),
              (std::vector<std::string>{"app-icon-dddd.ico", "app-icon-eeee.ico"}));
}

// Passes as long as the call neither throws nor aborts.
TEST(RemoveStaleIconFiles, AMissingFolderIsNoFailure) {
    TempFolder folder;
    remove_stale_icon_files(folder.path() / "missing", std::nullopt);
    SUCCEED();
}

TEST(IconDir, CreatesTheDataFolderWithItsMissingParents) {
    BrandingShell shell;
    // Proves first that the parent is missing, so the test shows that icon_dir creates the parents
    // too.
    ASSERT_FALSE(std::filesystem::exists(shell.data_folder_.parent_path()));
    auto folder = icon_dir(shell);
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, shell.data_folder_);
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
}

TEST(IconDir, GivesTheShellsErrorWhenTheFolderIsUnknown) {
    BrandingShell shell;
    shell.data_folder_unknown = true;
    auto folder = icon_dir(shell);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "unknown path");
}

TEST(IconDir, GivesTheIoErrorWhenTheFolderCannotBeCreated) {
    BrandingShell shell;
    // A file where a parent folder should be.
    std::filesystem::create_directories(shell.data_folder_.parent_path().parent_path());
    touch(shell.data_folder_.parent_path());
    auto folder = icon_dir(shell);
    ASSERT_FALSE(folder);
    // Only the marker is checked, because the rest of the message is the platform's own text.
    EXPECT_NE(folder.error().find(" (os error "), std::string::npos) << folder.error();
}

TEST(IconLock, IsOneLockForTheWholeProcess) {
    EXPECT_EQ(&icon_lock(), &icon_lock());
    std::unique_lock held(icon_lock());
    bool taken_elsewhere = true;
    // A second thread is needed, because calling std::mutex::try_lock from the thread that owns
    // the lock is undefined.
    std::thread([&] { taken_elsewhere = icon_lock().try_lock(); }).join();
    EXPECT_FALSE(taken_elsewhere);
}

}  // namespace
}  // namespace corvela::app_icon
