/*
 * Tests write_file_atomically and read_file_bytes in a fresh temporary folder for each test. The
 * cases fix the write contract: the target is replaced whole, and no temporary file is left on
 * success or failure. Errors come back as system message plus os error text. The sync step, which
 * can be injected as a callback taking the descriptor and returning an errno, runs once on the
 * fully written temporary file before the target changes. Reads take a byte limit that a file of
 * exactly that size still meets.
 */
#include "base/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace corvela {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so pattern afterwards names the created folder; a
        // private folder keeps entries() counts isolated.
        std::string pattern = (fs::temp_directory_path() / "corvela-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string read_text(const fs::path& path) {
        // A 1 MiB cap is ample for the short texts these tests read back.
        auto bytes = read_file_bytes(path, 1 << 20);
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : std::string();
    }
    // Counts direct children only; a leftover temporary file would raise the count above the files
    // the test made.
    std::size_t entries() {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
};

TEST_F(AtomicFileTest, WritesAndReplacesLeavingNoTemporaryFile) {
    const fs::path file = folder_ / "title.txt";
    ASSERT_TRUE(write_file_atomically(file, std::string_view("first")).ok());
    EXPECT_EQ(read_text(file), "first");
    ASSERT_TRUE(write_file_atomically(file, std::string_view("second, longer")).ok());
    EXPECT_EQ(read_text(file), "second, longer");
    // An empty write leaves an empty file rather than removing it.
    ASSERT_TRUE(write_file_atomically(file, std::string_view("")).ok());
    EXPECT_EQ(read_text(file), "");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, WritesBinaryBytesExactly) {
    std::vector<std::uint8_t> bytes(300000);
    // i * 7 wraps modulo 256, so the payload holds every byte value, zero included.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    const fs::path file = folder_ / "icon.ico";
    ASSERT_TRUE(write_file_atomically(file, bytes).ok());
    auto read = read_file_bytes(file, bytes.size());
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, bytes);
}

TEST_F(AtomicFileTest, ParentThatIsAFileFailsWithTheIoErrorText) {
    const fs::path blocker = folder_ / "not-a-folder";
    // A regular file used as a parent folder gives ENOTDIR, and the file in the way keeps its
    // content.
    ASSERT_TRUE(write_file_atomically(blocker, std::string_view("x")).ok());
    auto status = write_file_atomically(blocker / "file", std::string_view("data"));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Not a directory (os error 20)");
    EXPECT_EQ(read_text(blocker), "x");
}

TEST_F(AtomicFileTest, MissingFolderFails) {
    auto status = write_file_atomically(folder_ / "absent" / "file", std::string_view("data"));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "No such file or directory (os error 2)");
}

// The target is a non-empty directory, so the final rename fails; one remaining entry shows the
// temporary file was removed.
TEST_F(AtomicFileTest, FailedRenameRemovesTheTemporaryFileAndKeepsTheTarget) {
    const fs::path target = folder_ / "occupied";
    fs::create_directory(target);
    std::ofstream(target / "inside") << "kept";
    auto status = write_file_atomically(target, std::string_view("data"));
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().find("(os error "), std::string::npos) << status.error();
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(read_text(target / "inside"), "kept");
}

// The callback replaces the real sync. fstat shows the temporary file already holds every byte,
// and reading the target shows it still says old, so the sync comes before the rename. A nonzero
// errno fails the write with that errno's text and leaves old in place. Each round restores old
// first.
TEST_F(AtomicFileTest, TheDataIsSyncedBeforeTheRenameAndAFailedSyncKeepsTheTarget) {
    const struct {
        int sync_error;
        std::string error;  // empty: the write succeeds
    } cases[] = {{0, ""},
                 {EIO, "Input/output error (os error 5)"},
                 {ENOSPC, "No space left on device (os error 28)"}};
    const fs::path file = folder_ / "title.txt";
    const std::string_view text = "new, longer content";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    for (const auto& c : cases) {
        ASSERT_TRUE(write_file_atomically(file, std::string_view("old")).ok());
        int calls = 0;
        // -1 stays if fstat failed, which the size check would catch.
        off_t synced_size = -1;
        std::string target_at_sync;
        auto status = write_file_atomically(file, bytes, [&](int fd) {
            ++calls;
            struct stat written {};
            if (::fstat(fd, &written) == 0) synced_size = written.st_size;
            target_at_sync = read_text(file);
            return c.sync_error;
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(synced_size, static_cast<off_t>(bytes.size()));
        EXPECT_EQ(target_at_sync, "old");
        EXPECT_EQ(entries(), 1u) << "a temporary file was left behind";
        if (c.error.empty()) {
            EXPECT_TRUE(status.ok()) << status.error();
            EXPECT_EQ(read_text(file), text);
        } else {
            ASSERT_FALSE(status.ok());
            EXPECT_EQ(status.error(), c.error);
            EXPECT_EQ(read_text(file), "old");
        }
    }
}

TEST_F(AtomicFileTest, ReadRefusesFilesOverTheLimit) {
    const fs::path file = folder_ / "stored";
    ASSERT_TRUE(write_file_atomically(file, std::string_view("0123456789")).ok());
    // A limit equal to the file size is accepted; one byte less is refused with a message naming
    // the path and the limit.
    auto exact = read_file_bytes(file, 10);
    ASSERT_TRUE(exact.ok()) << exact.error();
    EXPECT_EQ(exact->size(), 10u);
    auto over = read_file_bytes(file, 9);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "file " + file.string() + " is larger than 9 bytes");
}

TEST_F(AtomicFileTest, ReadOfAMissingFileGivesTheIoErrorText) {
    auto read = read_file_bytes(folder_ / "absent", 10);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace corvela
