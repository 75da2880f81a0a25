/*
 * Tests io_error_text, which formats an errno value or std::error_code as the system message
 * followed by the numeric code, for both overloads and for a code with no known message.
 */
#include "base/io_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace corvela {
namespace {

TEST(IoErrorText, SystemMessageThenCode) {
    EXPECT_EQ(io_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(io_error_text(EACCES), "Permission denied (os error 13)");
    EXPECT_EQ(io_error_text(std::error_code(ENOTDIR, std::generic_category())),
              "Not a directory (os error 20)");
    EXPECT_EQ(io_error_text(std::make_error_code(std::errc::file_exists)),
              "File exists (os error 17)");
}

TEST(IoErrorText, UnknownCodeStillNamesIt) {
    EXPECT_EQ(io_error_text(99999), "Unknown error 99999 (os error 99999)");
}

}  // namespace
}  // namespace corvela
