/*
 * Tests ensure_app_data_folder, which joins an application identifier onto a user data folder,
 * creates the result along with any missing parents, and returns either its path or an error text.
 * Each test works under a fresh folder named after the process id and the test, removed before and
 * after the test, so runs never see each other's leftovers. The cases cover the normal join, reuse
 * of an existing folder, a parent that is a plain file, an empty parent path and identifiers that
 * do not name a single child.
 */
#include "shell/data_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "base/io_error.h"

namespace corvela {
namespace {

class DataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base = std::filesystem::temp_directory_path() /
               ("corvela-data-folder-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(base);
    }
    void TearDown() override { std::filesystem::remove_all(base); }
    std::filesystem::path base;
};

TEST_F(DataFolderTest, JoinsTheIdentifierAndCreatesMissingParents) {
    auto folder = ensure_app_data_folder(base / "share", "com.quorlen.desktop");
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, base / "share" / "com.quorlen.desktop");
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    // An existing folder is simply used.
    EXPECT_TRUE(ensure_app_data_folder(base / "share", "com.quorlen.desktop").ok());
}

// A regular file where a parent folder should be makes the creation fail with ENOTDIR.
TEST_F(DataFolderTest, FailsWithTheSystemsTextWhenItCannotBeMade) {
    std::filesystem::create_directories(base);
    std::ofstream(base / "file") << "in the way";
    auto folder = ensure_app_data_folder(base / "file", "com.quorlen.desktop");
    ASSERT_FALSE(folder.ok());
    // Only the system's text: the icon work puts its own prefix before it.
    EXPECT_EQ(folder.error(), io_error_text(ENOTDIR));
}

TEST_F(DataFolderTest, AnUnknownUserDataFolderIsAnUnknownPath) {
    auto folder = ensure_app_data_folder("", "com.quorlen.desktop");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "unknown path");
}

// Empty, dot, dot-dot and any identifier holding a separator are all refused.
TEST_F(DataFolderTest, RefusesIdentifiersThatLeaveTheFolder) {
    for (const char* identifier : {"", ".", "..", "a/b", "../x"}) {
        EXPECT_FALSE(ensure_app_data_folder(base, identifier).ok()) << identifier;
    }
}

}  // namespace
}  // namespace corvela
