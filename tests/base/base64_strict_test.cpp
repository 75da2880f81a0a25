/*
 * Tests decode_base64_strict, which takes only the standard alphabet with full padding. A named
 * table fixes the exact error text for each kind of fault: bad length, bad padding, nonzero spare
 * bits, symbols outside the alphabet and misplaced '='. A round trip through a small local encoder
 * then checks random bytes at every length from 0 to 299.
 */
#include "base/base64_strict.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace corvela {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

struct DecodeCase {
    std::string name;
    std::string text;
    std::string expected_bytes;  // used when expected_error is empty
    std::string expected_error;
};

// Printing only the name keeps control and high bytes out of failure output.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Base64StrictCases : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64StrictCases, DecodesOrDescribesTheFault) {
    const DecodeCase& c = GetParam();
    auto result = decode_base64_strict(c.text);
    if (c.expected_error.empty()) {
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(*result, bytes_of(c.expected_bytes));
    } else {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.expected_error);
    }
}

// Worked spare-bit numbers: in AB== the B is value 1, whose low four bits must be zero after one
// byte, so it fails at offset 1; in QUJ= the J is 9, whose low two bits must be zero after two
// bytes. A length of 1 modulo 4 gives a length error, while 2 or 3 without pads gives a padding
// error.
INSTANTIATE_TEST_SUITE_P(
    Table, Base64StrictCases,
    testing::Values(
        DecodeCase{"Empty", "", "", ""}, DecodeCase{"OneByteTwoPads", "QQ==", "A", ""},
        DecodeCase{"TwoBytesOnePad", "QUI=", "AB", ""}, DecodeCase{"ThreeBytes", "QUJD", "ABC", ""},
        DecodeCase{"TwoGroups", "QUJDRA==", "ABCD", ""},
        DecodeCase{"AllSymbols", "+/+/", "\xFB\xFF\xBF", ""},
        // Padding must be there and complete.
        DecodeCase{"TwoSymbolsNoPad", "QQ", "", "Invalid padding"},
        DecodeCase{"ThreeSymbolsNoPad", "QUI", "", "Invalid padding"},
        DecodeCase{"TwoSymbolsOnePad", "QQ=", "", "Invalid padding"},
        DecodeCase{"FinalPadMissingAfterGroup", "QUJDRA=", "", "Invalid padding"},
        DecodeCase{"LoneSymbol", "Q", "", "Invalid input length: 1"},
        DecodeCase{"LoneSymbolAfterGroup", "QUJDR", "", "Invalid input length: 5"},
        // Spare bits beyond the last byte.
        DecodeCase{"SpareBitsAfterOneByte", "AB==", "", "Invalid last symbol 66, offset 1."},
        DecodeCase{"SpareBitsAfterTwoBytes", "QUJ=", "", "Invalid last symbol 74, offset 2."},
        DecodeCase{"SpareBitsInLaterGroup", "QUJDQR==", "", "Invalid last symbol 82, offset 5."},
        // Bytes outside the alphabet, reported in text order with offset.
        DecodeCase{"LineFeed", "QUJD\nQUJ", "", "Invalid symbol 10, offset 4."},
        DecodeCase{"CarriageReturn", "QU\rJ", "", "Invalid symbol 13, offset 2."},
        DecodeCase{"Space", "QUJD QUJ", "", "Invalid symbol 32, offset 4."},
        DecodeCase{"UrlSafeMinus", "QUJD-_==", "", "Invalid symbol 45, offset 4."},
        DecodeCase{"UrlSafeUnderscore", "QUJD_w==", "", "Invalid symbol 95, offset 4."},
        DecodeCase{"Colon", "data:AAA", "", "Invalid symbol 58, offset 4."},
        DecodeCase{"HighByte", "QU\xC3\xA9", "", "Invalid symbol 195, offset 2."},
        DecodeCase{"FirstOfTwoFaults", "Q!U?QUJD", "", "Invalid symbol 33, offset 1."},
        // "=" where it may not stand.
        DecodeCase{"PadBeforeLastGroup", "QQ==QUJD", "", "Invalid symbol 61, offset 2."},
        DecodeCase{"PadFirstInLastGroup", "=QUJ", "", "Invalid symbol 61, offset 0."},
        DecodeCase{"PadSecondInLastGroup", "Q=UJ", "", "Invalid symbol 61, offset 1."},
        DecodeCase{"ThreePads", "Q===", "", "Invalid symbol 61, offset 1."},
        DecodeCase{"SymbolAfterPad", "QQ=A", "", "Invalid symbol 61, offset 2."},
        DecodeCase{"NonSymbolAfterPad", "QQ=!", "", "Invalid symbol 33, offset 3."},
        DecodeCase{"LonePadAfterGroup", "QUJD=", "", "Invalid symbol 61, offset 4."},
        DecodeCase{"PadInBodyBeforeLoneSymbol", "QUJ=A", "", "Invalid symbol 61, offset 3."},
        // A stray last byte after whole groups is reported before earlier faults.
        DecodeCase{"StrayLastByteFirst", "a!cd!", "", "Invalid symbol 33, offset 4."},
        DecodeCase{"TrailingLineFeed", "QUJD\n", "", "Invalid symbol 10, offset 4."},
        DecodeCase{"LastByteSymbolKeepsTextOrder", "a!cdQ", "", "Invalid symbol 33, offset 1."},
        DecodeCase{"LastBytePadKeepsTextOrder", "a!cd=", "", "Invalid symbol 33, offset 1."}),
    [](const testing::TestParamInfo<DecodeCase>& case_info) { return case_info.param.name; });

// Packs up to three bytes into 24 bits, writes n + 1 symbols, then pads to four. For the single
// byte 0x41 the group is 0x410000, both symbols are 16 (Q), and the output is QQ==. Spare bits are
// zero by construction, so output is always canonical.
std::string encode_for_test(const std::vector<std::uint8_t>& bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = bytes[i] << 16;
        if (n > 1) group |= bytes[i + 1] << 8;
        if (n > 2) group |= bytes[i + 2];
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return out;
}

TEST(Base64Strict, RoundTripsEveryLengthAndByteValue) {
    // A fixed seed keeps the random bytes, and so any failure, the same on every run.
    std::mt19937 random(7);
    // Lengths 0 through 299 hit all three remainders modulo 3 many times.
    for (std::size_t length = 0; length < 300; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        auto decoded = decode_base64_strict(encode_for_test(bytes));
        ASSERT_TRUE(decoded.ok()) << "length " << length << ": " << decoded.error();
        EXPECT_EQ(*decoded, bytes) << "length " << length;
    }
}

}  // namespace
}  // namespace corvela
