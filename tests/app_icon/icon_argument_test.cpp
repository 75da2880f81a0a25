/*
 * Table tests for decode_icon_argument: trimming, the optional lowercase data URL prefix, base64
 * errors passed through behind a not base64 prefix, and a length limit applied to the text left
 * after trimming and removing the prefix.
 */
#include "app_icon/icon_argument.h"

#include <gtest/gtest.h>

#include <string>

namespace corvela::app_icon {
namespace {

struct ArgumentCase {
    std::string name;
    std::string text;
    std::string expected_bytes;  // used when expected_error is empty
    std::string expected_error;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeIconArgument : public testing::TestWithParam<ArgumentCase> {};

TEST_P(DecodeIconArgument, UnwrapsOrFails) {
    const ArgumentCase& c = GetParam();
    auto result = decode_icon_argument(c.text);
    // An empty expected_error means success, so an empty decode result is compared as bytes and
    // not as an error.
    if (c.expected_error.empty()) {
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(std::string(result->begin(), result->end()), c.expected_bytes);
    } else {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.expected_error);
    }
}

// Only one prefix is taken off: in PrefixTwiceKeepsSecond, OtherPictureType and UpperCasePrefix
// the decoder then meets the colon at offset 4 of data:, symbol 58. The non-ASCII blank bytes
// around the text are trimmed, while the byte order mark is not and fails as symbol 239. Empty and
// prefix-only text decode to no bytes without an error.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeIconArgument,
    testing::Values(
        ArgumentCase{"Empty", "", "", ""},
        ArgumentCase{"WhiteSpaceOnly", " \t\r\n\xE3\x80\x80", "", ""},
        ArgumentCase{"BarePrefix", "data:image/png;base64,", "", ""},
        ArgumentCase{"PlainBase64", "iVBORw==", "\x89PNG", ""},
        ArgumentCase{"WithPrefix", "data:image/png;base64,iVBORw==", "\x89PNG", ""},
        ArgumentCase{"TrimmedAroundPrefix", "\n  data:image/png;base64,iVBORw==\xC2\xA0 ",
                     "\x89PNG", ""},
        ArgumentCase{"PrefixTwiceKeepsSecond", "data:image/png;base64,data:image/png;base64,", "",
                     "not base64: Invalid symbol 58, offset 4."},
        ArgumentCase{"OtherPictureType", "data:image/jpeg;base64,AAAA", "",
                     "not base64: Invalid symbol 58, offset 4."},
        ArgumentCase{"UpperCasePrefix", "DATA:IMAGE/PNG;BASE64,AAAA", "",
                     "not base64: Invalid symbol 58, offset 4."},
        ArgumentCase{"SpaceAfterPrefix", "data:image/png;base64, iVBORw==", "",
                     "not base64: Invalid symbol 32, offset 0."},
        ArgumentCase{"InnerLineFeed", "iVBO\nRw==", "", "not base64: Invalid symbol 10, offset 4."},
        ArgumentCase{"FinalPadMissing", "iVBORw=", "", "not base64: Invalid padding"},
        ArgumentCase{"ByteOrderMarkIsNotTrimmed", "\xEF\xBB\xBFiVBORw==", "",
                     "not base64: Invalid symbol 239, offset 0."}),
    [](const testing::TestParamInfo<ArgumentCase>& case_info) { return case_info.param.name; });

TEST(DecodeIconArgumentLimit, LongestTextIsDecoded) {
    // Each A stands for six zero bits, so the text decodes to zero bytes; 1,048,581 is three
    // quarters of the limit, at three bytes for every four characters.
    const std::string text(MAX_BASE64_LENGTH, 'A');
    auto result = decode_icon_argument(text);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->size(), 1'048'581u);
}

TEST(DecodeIconArgumentLimit, OneMoreByteIsRefusedBeforeDecoding) {
    // Not valid base64 either: the length check must come first.
    std::string text(MAX_BASE64_LENGTH + 1, 'A');
    // This bad symbol would make decoding fail, so getting the size error shows that the length
    // was checked first.
    text[5] = '!';
    auto result = decode_icon_argument(text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "picture is over 1 MB");
}

TEST(DecodeIconArgumentLimit, LimitCountsAfterTrimAndPrefix) {
    const std::string longest(MAX_BASE64_LENGTH, 'A');
    // The leading blanks, the prefix and the trailing tab add to the raw length but not to the
    // length that is counted.
    auto with_prefix = decode_icon_argument(" \n" + std::string(DATA_URL_PREFIX) + longest + "\t");
    ASSERT_TRUE(with_prefix.ok()) << with_prefix.error();
    EXPECT_EQ(with_prefix->size(), 1'048'581u);

    auto too_long = decode_icon_argument(std::string(DATA_URL_PREFIX) + longest + "A");
    ASSERT_FALSE(too_long.ok());
    EXPECT_EQ(too_long.error(), "picture is over 1 MB");
}

}  // namespace
}  // namespace corvela::app_icon
