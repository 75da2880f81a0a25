/*
 * Tests how an RGBA picture becomes icon directory entries and whole icon files. Small pictures
 * with few colours become bitmaps: a 40-byte header, a palette, colour rows stored bottom first,
 * then a 1-bit transparency mask. Their bit depth depends on the number of colours and the side.
 * Pictures with partial alpha, or a side of 128 or more, become PNG data instead. build_icon_file
 * resamples the picture to each of ICON_SIZES and puts the encoded entries back to back after the
 * header and directory. icon_file_name names the file from a 64-bit FNV-1a hash of its bytes.
 */
#include "app_icon/icon_file.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "app_icon/png_decode.h"
#include "app_icon/resample.h"

namespace corvela::app_icon {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Colour = std::array<std::uint8_t, 4>;

// Reads a little-endian 32-bit value; the top byte is widened to uint32 before the 24-bit shift so
// that a byte above 127 cannot overflow the promoted signed int.
std::uint32_t u32_at(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t u16_at(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Pixels are laid out four bytes each in row order, so a side of 16 gives 1024 bytes.
RgbaPicture filled(std::uint32_t side, Colour colour) {
    RgbaPicture picture{{}, side};
    for (std::size_t i = 0; i < std::size_t{side} * side; ++i) {
        picture.bytes.insert(picture.bytes.end(), colour.begin(), colour.end());
    }
    return picture;
}

// The byte offset is (y * side + x) * 4; for example x = 15, y = 15 at side 16 gives 1020.
void set_pixel(RgbaPicture& picture, std::uint32_t x, std::uint32_t y, Colour colour) {
    std::copy(colour.begin(), colour.end(),
              &picture.bytes[(std::size_t{y} * picture.side + x) * 4]);
}

// A picture with `count` distinct opaque colours, each used at least once.
RgbaPicture opaque_with_colours(std::uint32_t side, std::size_t count) {
    // Pixel i gets index i % count, split over red (low byte) and green (high byte), so up to
    // 65536 colours can be told apart; for example index 256 gives red 0, green 1. Blue stays 0
    // and alpha stays 255.
    RgbaPicture picture = filled(side, {0, 0, 0, 255});
    for (std::size_t i = 0; i < std::size_t{side} * side; ++i) {
        const std::size_t c = i % count;
        picture.bytes[i * 4] = static_cast<std::uint8_t>(c);
        picture.bytes[i * 4 + 1] = static_cast<std::uint8_t>(c >> 8);
    }
    return picture;
}

// On failure it records the error text and returns an empty entry, so the caller's checks fail
// instead of reading a failed result.
IconEntry encode(const RgbaPicture& picture) {
    auto entry = encode_icon_entry(picture);
    EXPECT_TRUE(entry.ok()) << entry.error();
    return entry.ok() ? *entry : IconEntry{};
}

// One table row: the picture's side and colour count, then the expected bit depth, directory
// colour byte and palette entry count.
struct DepthCase {
    std::string name;
    std::uint32_t side;
    std::size_t colours;
    std::uint16_t bits_per_pixel;
    std::uint8_t colour_count;
    std::size_t palette_entries;
};

// gtest finds this by argument lookup and prints only the case name, not the raw fields.
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.name;
}

class BitmapDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(BitmapDepth, FollowsTheNumberOfColoursAndTheSide) {
    const DepthCase& c = GetParam();
    const IconEntry entry = encode(opaque_with_colours(c.side, c.colours));
    EXPECT_EQ(entry.width, c.side);
    EXPECT_EQ(entry.height, c.side);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bits_per_pixel, c.bits_per_pixel);
    EXPECT_EQ(entry.colour_count, c.colour_count);
    // Rows are padded to whole 32-bit words; for example side 24 at 4 bits gives (96 + 31) / 32 *
    // 4 = 12 bytes, and its mask row gives (24 + 31) / 32 * 4 = 4 bytes.
    const std::size_t colour_row = (c.side * c.bits_per_pixel + 31) / 32 * 4;
    const std::size_t mask_row = (c.side + 31) / 32 * 4;
    // For side 16 at 4 bits: 40 + 4 * 16 + (8 + 4) * 16 = 296 bytes.
    EXPECT_EQ(entry.data.size(), 40 + 4 * c.palette_entries + (colour_row + mask_row) * c.side);
    ASSERT_GE(entry.data.size(), 40u);
    EXPECT_EQ(u32_at(entry.data, 0), 40u);
    EXPECT_EQ(u32_at(entry.data, 4), c.side);
    // The header height covers the colour rows and the mask rows together, so it is twice the
    // side.
    EXPECT_EQ(u32_at(entry.data, 8), 2 * c.side);
    EXPECT_EQ(u16_at(entry.data, 12), 1);
    EXPECT_EQ(u16_at(entry.data, 14), c.bits_per_pixel);
    // All six 32-bit fields from offset 16 up to 40 must be zero.
    for (std::size_t at = 16; at < 40; at += 4) EXPECT_EQ(u32_at(entry.data, at), 0u) << at;
}

// The table expects: one or two colours give 1 bit, 3 to 16 give 4 bits with a 16-entry palette,
// 17 to 256 give 8 bits with 256 entries at sides 24 and 32 but 24 bits with no palette at side
// 16, and more than 256 give 24 bits. The colour byte is 2 or 16 only for the 1-bit and 4-bit
// cases.
INSTANTIATE_TEST_SUITE_P(Table, BitmapDepth,
                         testing::Values(DepthCase{"OneColour", 16, 1, 1, 2, 2},
                                         DepthCase{"TwoColours", 64, 2, 1, 2, 2},
                                         DepthCase{"ThreeColours", 24, 3, 4, 16, 16},
                                         DepthCase{"SixteenColours", 48, 16, 4, 16, 16},
                                         DepthCase{"SeventeenColoursAt16", 16, 17, 24, 0, 0},
                                         DepthCase{"ManyColoursAt16", 16, 256, 24, 0, 0},
                                         DepthCase{"SeventeenColoursAt24", 24, 17, 8, 0, 256},
                                         DepthCase{"ManyColoursAt32", 32, 256, 8, 0, 256},
                                         DepthCase{"TooManyColoursAt32", 32, 257, 24, 0, 0},
                                         DepthCase{"TooManyColoursAt64", 64, 4096, 24, 0, 0}),
                         [](const testing::TestParamInfo<DepthCase>& case_info) {
                             // The case name becomes the test name's suffix.
                             return case_info.param.name;
                         });

TEST(EncodeIconEntry, FourBitBitmapLayout) {
    // White with a red top-left pixel and a transparent (stored black) bottom-right pixel.
    RgbaPicture picture = filled(16, {255, 255, 255, 255});
    set_pixel(picture, 0, 0, {255, 0, 0, 255});
    set_pixel(picture, 15, 15, {0, 0, 0, 0});
    const IconEntry entry = encode(picture);
    ASSERT_EQ(entry.bits_per_pixel, 4);
    const Bytes& d = entry.data;
    // 40 header bytes, 16 palette entries of 4 bytes, then 16 rows of 8 colour bytes and 4 mask
    // bytes.
    ASSERT_EQ(d.size(), 40u + 64 + 16 * (8 + 4));
    // Palette in ascending (R, G, B): black, red, white, then zeros; each stored B, G, R, 0.
    const Bytes palette(d.begin() + 40, d.begin() + 52);
    // The transparent pixel adds black, which gives three colours and the indices black 0, red 1,
    // white 2.
    EXPECT_EQ(palette, (Bytes{0, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0}));
    // These are the 13 unused palette entries, from byte 52 to byte 103.
    for (std::size_t at = 52; at < 104; ++at) EXPECT_EQ(d[at], 0) << at;
    // Colour rows bottom first, left pixel in the high nibble.
    const std::size_t colours = 104;
    // The bottom row comes first: fifteen white pixels (index 2) and the transparent one at x = 15
    // (index 0), which makes the last byte 0x20.
    EXPECT_EQ(Bytes(d.begin() + colours, d.begin() + colours + 8),
              (Bytes{0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x20}));
    // The top row is the sixteenth stored, at 104 + 120 = 224; red's index 1 fills the high nibble
    // of its first byte.
    const std::size_t top_row = colours + 15 * 8;
    EXPECT_EQ(Bytes(d.begin() + top_row, d.begin() + top_row + 8),
              (Bytes{0x12, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22}));
    // Mask rows bottom first, 1 where alpha is 0, padded to 4 bytes.
    const std::size_t mask = colours + 16 * 8;
    // Mask bits run from the high bit down, so x = 15 is the lowest bit of the second byte; the
    // last two bytes are padding.
    EXPECT_EQ(Bytes(d.begin() + mask, d.begin() + mask + 4), (Bytes{0x00, 0x01, 0x00, 0x00}));
    // The top fifteen mask rows are all zero.
    for (std::size_t at = mask + 4; at < d.size(); ++at) EXPECT_EQ(d[at], 0) << at;
}

TEST(EncodeIconEntry, OneBitBitmapOfAnOpaquePictureHasAnEmptyMask) {
    RgbaPicture picture = filled(24, {10, 20, 30, 255});
    set_pixel(picture, 23, 0, {200, 100, 0, 255});
    const IconEntry entry = encode(picture);
    ASSERT_EQ(entry.bits_per_pixel, 1);
    const Bytes& d = entry.data;
    // Two colours, sorted by red and stored blue, green, red, 0, fill the 8 palette bytes after
    // the header.
    EXPECT_EQ(Bytes(d.begin() + 40, d.begin() + 48), (Bytes{30, 20, 10, 0, 0, 100, 200, 0}));
    // The top row is written last; its pixel 23 is the third byte's lowest bit.
    const std::size_t top_row = 48 + 23 * 4;
    EXPECT_EQ(Bytes(d.begin() + top_row, d.begin() + top_row + 4), (Bytes{0, 0, 0x01, 0}));
    // The mask starts after 24 colour rows of 4 bytes; since every pixel is opaque, it is all
    // zero.
    const std::size_t mask = 48 + 24 * 4;
    for (std::size_t at = mask; at < d.size(); ++at) EXPECT_EQ(d[at], 0) << at;
}

TEST(EncodeIconEntry, TwentyFourBitRowsAreBlueGreenRedPadded) {
    RgbaPicture picture = opaque_with_colours(16, 17);
    // With 17 colours at side 16 the entry has 24 bits and no palette, so pixel data starts at 40
    // with the bottom row's x = 0 pixel in blue, green, red order.
    set_pixel(picture, 0, 15, {1, 2, 3, 255});
    const IconEntry entry = encode(picture);
    ASSERT_EQ(entry.bits_per_pixel, 24);
    EXPECT_EQ(Bytes(entry.data.begin() + 40, entry.data.begin() + 43), (Bytes{3, 2, 1}));
}

TEST(EncodeIconEntry, PartialAlphaGivesPngWithAlpha) {
    RgbaPicture picture = filled(32, {10, 20, 30, 255});
    set_pixel(picture, 5, 5, {10, 20, 30, 128});
    const IconEntry entry = encode(picture);
    EXPECT_EQ(entry.planes, 0);
    EXPECT_EQ(entry.colour_count, 0);
    EXPECT_EQ(entry.bits_per_pixel, 32);
    // 33 bytes is the 8-byte signature plus the 25-byte IHDR chunk (13 data bytes and 12 framing
    // bytes), so byte 25 lies inside it.
    ASSERT_GT(entry.data.size(), 33u);
    EXPECT_EQ(Bytes(entry.data.begin(), entry.data.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(entry.data[25], 6);  // colour type in IHDR
    auto decoded = decode_icon_png(entry.data);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // The decoded picture must equal the input exactly, alpha 128 included.
    EXPECT_EQ(*decoded, picture);
}

TEST(EncodeIconEntry, LargeImagesAreAlwaysPng) {
    for (const std::uint32_t side : {128u, 256u}) {
        const RgbaPicture opaque = filled(side, {1, 2, 3, 255});
        const IconEntry rgb = encode(opaque);
        EXPECT_EQ(rgb.planes, 0);
        EXPECT_EQ(rgb.bits_per_pixel, 24);
        // The directory width is one byte, so 256 is stored as 0.
        EXPECT_EQ(rgb.width, side == 256 ? 0 : side);
        // An opaque picture gives colour type 2 and 24 bits; one transparent pixel switches it to
        // type 6 and 32 bits.
        EXPECT_EQ(rgb.data[25], 2);
        auto decoded = decode_icon_png(rgb.data);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, opaque);

        RgbaPicture holed = opaque;
        set_pixel(holed, 0, 0, {0, 0, 0, 0});
        const IconEntry rgba = encode(holed);
        EXPECT_EQ(rgba.bits_per_pixel, 32);
        EXPECT_EQ(rgba.data[25], 6);
    }
}

TEST(EncodeIconEntry, PngEntriesHoldOnlyTheFourChunkKinds) {
    std::mt19937 random(5);
    RgbaPicture picture{Bytes(256 * 256 * 4), 256};
    // Random bytes make many colours and partial alpha, which forces PNG at side 256.
    for (auto& byte : picture.bytes) byte = static_cast<std::uint8_t>(random());
    const Bytes png = encode(picture).data;
    std::size_t at = 8;
    std::vector<std::string> kinds;
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data, then a 4-byte CRC, hence
    // 12 + length.
    while (at + 12 <= png.size()) {
        const std::size_t length =
            std::size_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        kinds.emplace_back(png.begin() + at + 4, png.begin() + at + 8);
        at += 12 + length;
    }
    // The walk must end exactly at the last byte, with nothing trailing.
    EXPECT_EQ(at, png.size());
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), "IHDR");
    EXPECT_EQ(kinds.back(), "IEND");
    for (std::size_t i = 1; i + 1 < kinds.size(); ++i) EXPECT_EQ(kinds[i], "IDAT");
}

TEST(BuildIconFile, SevenImagesBackToBackFromOffset118) {
    std::mt19937 random(9);
    RgbaPicture picture{Bytes(100 * 100 * 4), 100};
    for (auto& byte : picture.bytes) byte = static_cast<std::uint8_t>(random());
    auto file = build_icon_file(picture);
    ASSERT_TRUE(file.ok()) << file.error();
    const Bytes& f = *file;
    // File header: a zero field, type 1, then 7 images; the directory takes 16 bytes each from
    // offset 6, so data starts at 6 + 16 * 7 = 118.
    EXPECT_EQ(u16_at(f, 0), 0);
    EXPECT_EQ(u16_at(f, 2), 1);
    EXPECT_EQ(u16_at(f, 4), 7);
    std::size_t expected_offset = 118;
    for (std::size_t i = 0; i < ICON_SIZES.size(); ++i) {
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(f[entry], ICON_SIZES[i] == 256 ? 0 : ICON_SIZES[i]);
        EXPECT_EQ(f[entry + 1], f[entry]);
        EXPECT_EQ(f[entry + 3], 0);
        // Bytes 8 to 11 of a directory entry hold the data size, and bytes 12 to 15 hold its
        // offset.
        const std::uint32_t size = u32_at(f, entry + 8);
        EXPECT_EQ(u32_at(f, entry + 12), expected_offset) << "image " << i;
        // Each image's data is what encoding its resampled picture gives.
        const IconEntry alone = encode(resample_rgba(picture, ICON_SIZES[i]));
        ASSERT_EQ(size, alone.data.size());
        EXPECT_TRUE(std::equal(alone.data.begin(), alone.data.end(), f.begin() + expected_offset));
        EXPECT_EQ(f[entry + 2], alone.colour_count);
        EXPECT_EQ(u16_at(f, entry + 4), alone.planes);
        EXPECT_EQ(u16_at(f, entry + 6), alone.bits_per_pixel);
        expected_offset += size;
    }
    // The file ends right after the last image.
    EXPECT_EQ(f.size(), expected_offset);
}

TEST(BuildIconFile, SamePictureGivesSameBytesAndName) {
    std::mt19937 random(11);
    RgbaPicture picture{Bytes(300 * 300 * 4), 300};
    for (auto& byte : picture.bytes) byte = static_cast<std::uint8_t>(random());
    auto first = build_icon_file(picture);
    auto second = build_icon_file(picture);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(icon_file_name(*first), icon_file_name(*second));
    // Flipping one bit of one pixel must change the name.
    picture.bytes[0] ^= 1;
    auto changed = build_icon_file(picture);
    ASSERT_TRUE(changed.ok());
    EXPECT_NE(icon_file_name(*changed), icon_file_name(*first));
}

Bytes bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(IconFileName, IsFnv1a64InSixteenLowerCaseDigits) {
    EXPECT_EQ(fnv1a_64(Bytes{}), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a_64(bytes_of("a")), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a_64(bytes_of("foobar")), 0x85944171f73967e8ULL);
    // The name is "app-icon-", 16 hex digits, then ".ico"; an empty input hashes to the starting
    // value.
    EXPECT_EQ(icon_file_name(Bytes{}), "app-icon-cbf29ce484222325.ico");
    // Leading zeros are kept: find a short input whose hash is below 2^60.
    for (std::uint32_t n = 0;; ++n) {
        const Bytes input = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)};
        if (fnv1a_64(input) >> 60 != 0) continue;
        const std::string name = icon_file_name(input);
        EXPECT_EQ(name.size(), std::string("app-icon-.ico").size() + 16);
        EXPECT_EQ(name.substr(0, 10), "app-icon-0");
        break;
    }
}

}  // namespace
}  // namespace corvela::app_icon
