/*
 * Tests the UTF-8 helpers. decode_at reads one code point and its byte length at an offset, append
 * encodes one code point, and is_white_space and trim_white_space follow the Unicode White_Space
 * list. walk steps decode_at through a whole string, so each ill-formed byte comes out as its own
 * replacement character.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvela::utf8 {
namespace {

std::vector<char32_t> walk(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t offset = 0; offset < text.size();) {
        const CodePoint cp = decode_at(text, offset);
        // A length of at least 1 is what makes the loop advance. A zero length would loop forever
        // on the same offset.
        EXPECT_GE(cp.length, 1u);
        out.push_back(cp.value);
        offset += cp.length;
    }
    return out;
}

TEST(Utf8, WalksOneToFourByteSequences) {
    EXPECT_EQ(walk("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"),
              (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600, U'z'}));
}

// Each ill-formed byte decodes as one REPLACEMENT_CHARACTER with length 1, so an encoded surrogate
// of three bytes yields three replacements.
TEST(Utf8, IllFormedBytesCountOnceEachAsReplacement) {
    const char32_t R = REPLACEMENT_CHARACTER;
    // overlong, surrogate, above U+10FFFF, lone continuation, cut short at the end
    EXPECT_EQ(walk("\xC0\x80"), (std::vector<char32_t>{R, R}));
    EXPECT_EQ(walk("\xED\xA0\x80"), (std::vector<char32_t>{R, R, R}));
    EXPECT_EQ(walk("\xF4\x90\x80\x80"), (std::vector<char32_t>{R, R, R, R}));
    EXPECT_EQ(walk("\x80"
                   "a"),
              (std::vector<char32_t>{R, U'a'}));
    // A sequence cut short at the end also yields one replacement per byte, here two.
    EXPECT_EQ(walk("a\xE2\x82"), (std::vector<char32_t>{U'a', R, R}));
    // a good sequence right after a bad lead byte is still found
    EXPECT_EQ(walk("\xE2"
                   "\xC3\xA9"),
              (std::vector<char32_t>{R, 0xE9}));
}

TEST(Utf8, AppendRoundTrips) {
    // The values sit at the boundaries where the encoded length changes: 0x7F and 0x80 (one byte
    // to two), 0x7FF and 0x800 (two to three), and 0x10000 (four). 0x10FFFF is the largest code
    // point. The decoded length must equal the number of bytes written.
    for (char32_t c : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF},
                       char32_t{0x800}, char32_t{0xFFFD}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string text;
        append(text, c);
        const CodePoint cp = decode_at(text, 0);
        EXPECT_EQ(cp.value, c);
        EXPECT_EQ(cp.length, text.size());
    }
}

TEST(Utf8, WhiteSpaceIsExactlyTheUnicodeList) {
    const std::vector<char32_t> white = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,
                                         0x85,   0xA0,   0x1680, 0x2000, 0x2005, 0x200A,
                                         0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t c : white)
        EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
    // Look-alikes that are not White_Space.
    for (char32_t c : {0x08, 0x0E, 0x1F, 0x7F, 0x84, 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x1FFF,
                       0x200B, 0x3001}) {
        EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(Utf8, TrimsWhiteSpaceFromBothEndsOnly) {
    // Empty input and input made only of white space both trim to an empty string.
    EXPECT_EQ(trim_white_space(""), "");
    EXPECT_EQ(trim_white_space(" \t\r\n"), "");
    EXPECT_EQ(trim_white_space("  a  b  "), "a  b");
    // U+3000 and U+00A0 at the ends go, U+2028 inside stays, U+FEFF is not White_Space.
    EXPECT_EQ(trim_white_space("\xE3\x80\x80x\xE2\x80\xA8y\xC2\xA0"), "x\xE2\x80\xA8y");
    EXPECT_EQ(trim_white_space("\xEF\xBB\xBFx "), "\xEF\xBB\xBFx");
}

}  // namespace
}  // namespace corvela::utf8
