/*
 * Checks decode_icon_png against fixture PNG files, each of which must either decode to a square
 * RGBA picture or fail with an exact error text. A decoded picture's bytes are compared with a
 * zlib-compressed reference file. A parameterised table covers every colour type and depth,
 * transparency chunks, interlacing, side limits, truncation, checksums, header values, chunk
 * order, image-data faults and decompression bombs. Other tests build PNGs exactly at and one byte
 * over MAX_PICTURE_BYTES by inserting a private chunk, and check the grey and RGB to RGBA helpers.
 */
#include "app_icon/png_decode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_icon/picture_limits.h"

namespace corvela::app_icon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every fixture lives in the png subfolder of the test data directory, as NAME.png with
// NAME.rgba.z beside it.
const std::string FIXTURES = std::string(CORVELA_TEST_DATA_DIR) + "/app_icon/png/";

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // EXPECT rather than ASSERT, so a missing fixture is reported and the test goes on with empty
    // bytes and then fails on the decode.
    EXPECT_TRUE(in) << "missing fixture " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The expected pixels, which the fixture script stores zlib-compressed.
Bytes expected_pixels(const std::string& name, std::size_t side) {
    const Bytes packed = read_file(FIXTURES + name + ".rgba.z");
    // The buffer holds exactly one picture of the given side, for example 1024 bytes for side 16.
    // uncompress writes the real output size back into size, and the second check catches a
    // reference of the wrong length.
    Bytes pixels(side * side * 4);
    uLongf size = pixels.size();
    EXPECT_EQ(uncompress(pixels.data(), &size, packed.data(), packed.size()), Z_OK) << name;
    EXPECT_EQ(size, pixels.size()) << name;
    return pixels;
}

// The chunk descriptions as the decoder's error texts spell them, with the chunk type followed by
// its four property flags.
constexpr const char* TEXT_CHUNK =
    "tEXt {critical: no, private: no, reserved: no, safe to copy: yes}";
constexpr const char* HEADER_CHUNK =
    "IHDR {critical: yes, private: no, reserved: no, safe to copy: no}";
constexpr const char* PALETTE_CHUNK =
    "PLTE {critical: yes, private: no, reserved: no, safe to copy: no}";
constexpr const char* DATA_CHUNK =
    "IDAT {critical: yes, private: no, reserved: no, safe to copy: no}";

struct FixtureCase {
    std::string name;
    // This stays 0 for a failing case, since no picture is compared.
    std::uint32_t side = 0;      // of a picture that decodes
    std::string expected_error;  // empty: decodes to the pixels of NAME.rgba.z
};

// Makes gtest print only the fixture name for a case, instead of the bytes of the whole struct.
void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.name;
}

// Most fixtures are 16 px, the smallest side the decoder accepts.
FixtureCase ok(std::string name, std::uint32_t side = 16) {
    return {std::move(name), side, {}};
}
FixtureCase fails(std::string name, std::string error) {
    return {std::move(name), 0, std::move(error)};
}

class PngFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(PngFixture, DecodesOrFailsWithItsText) {
    const FixtureCase& c = GetParam();
    const Bytes png = read_file(FIXTURES + c.name + ".png");
    // Standard error is captured around the decode alone, so any output from the PNG library
    // during decoding fails the test.
    testing::internal::CaptureStderr();
    auto result = decode_icon_png(png);
    const std::string library_output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(library_output, "") << "the decoder must not print anything";
    if (c.expected_error.empty()) {
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->side, c.side);
        const Bytes expected = expected_pixels(c.name, c.side);
        ASSERT_EQ(result->bytes.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // On a mismatch, the byte index is turned into coordinates. For side 16 and i = 70,
            // the pixel is 17, so x = 1, y = 1 and the channel is 2.
            ASSERT_EQ(result->bytes[i], expected[i])
                << "pixel " << i / 4 % c.side << "," << i / 4 / c.side << " channel " << i % 4;
        }
    } else {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.expected_error);
    }
}

// The fourth argument names each test after its fixture, so a failure shows which file failed.
INSTANTIATE_TEST_SUITE_P(
    Table, PngFixture,
    testing::Values(
        // Every colour type and depth.
        ok("grey1"), ok("grey2"), ok("grey4"), ok("grey8"), ok("grey16"), ok("rgb8"), ok("rgb16"),
        ok("palette1"), ok("palette2"), ok("palette4"), ok("palette8"), ok("grey_alpha8"),
        ok("grey_alpha16"), ok("rgba8"), ok("rgba16"),
        // Transparency chunks.
        ok("grey1_trns_white"), ok("grey4_trns_unreachable"), ok("grey8_trns"),
        ok("grey8_trns_high_byte_set"), ok("grey16_trns"), ok("rgb8_trns"),
        ok("rgb8_trns_high_bytes_set"), ok("rgb16_trns"), ok("palette8_trns_short"),
        ok("palette8_trns_longer_than_palette"), ok("palette8_index_past_palette"),
        ok("palette2_index_past_palette"),
        // Interlacing, split image data, chunks that must not change the pixels.
        ok("rgba8_interlaced_37", 37), ok("palette2_interlaced"),
        ok("rgb8_split_idat_and_ancillary"), ok("bad_crc_in_iend_is_not_read"),
        // Sides.
        ok("side_16x16"), ok("side_1024x1024", 1024),
        fails("side_15x15", "picture must be square, 16 to 1024 px, got 15×15"),
        fails("side_1025x1025", "picture must be square, 16 to 1024 px, got 1025×1025"),
        fails("side_32x16", "picture must be square, 16 to 1024 px, got 32×16"),
        fails("side_16x32", "picture must be square, 16 to 1024 px, got 16×32"),
        // Not a PNG at all, or cut short.
        fails("wrong_signature", "not a PNG"), fails("seven_signature_bytes", "not a PNG"),
        fails("signature_only", "bad PNG: unexpected end of file"),
        fails("truncated_in_header", "bad PNG: unexpected end of file"),
        fails("truncated_in_image_data", "bad PNG: unexpected end of file"),
        // Checksums, of any chunk the decoder reads.
        fails("bad_crc_ancillary", std::string("bad PNG: CRC error: expected 0xdeadbeef have "
                                               "0xefa4b64c while decoding ") +
                                       TEXT_CHUNK + " chunk."),
        fails("bad_crc_ancillary_not_square",
              std::string("bad PNG: CRC error: expected 0xbadf00d have 0xefa4b64c while "
                          "decoding ") +
                  TEXT_CHUNK + " chunk."),
        fails("bad_crc_header",
              std::string("bad PNG: CRC error: expected 0x1 have 0x90916836 while decoding ") +
                  HEADER_CHUNK + " chunk."),
        fails("bad_crc_last_image_data",
              std::string("bad PNG: CRC error: expected 0x12345678 have 0xf8573301 while "
                          "decoding ") +
                  DATA_CHUNK + " chunk."),
        // The header.
        fails("bit_depth_3", "bad PNG: Invalid bit depth 3."),
        fails("colour_type_5", "bad PNG: Invalid color type 5."),
        fails("rgb_depth_4", "bad PNG: Invalid color/depth combination in header: RGB/4 bits"),
        fails("compression_method_1", "bad PNG: Unknown compression method 1."),
        fails("filter_method_1", "bad PNG: Unknown filter method 1."),
        fails("interlace_method_2", "bad PNG: Unknown interlace method 2."),
        fails("width_zero", "bad PNG: Invalid image dimensions"),
        // Chunk order.
        fails("chunk_before_header",
              "bad PNG: gAMA {critical: no, private: no, reserved: no, safe to copy: no} chunk "
              "appeared before IHDR chunk"),
        fails("second_header",
              std::string("bad PNG: Chunk ") + HEADER_CHUNK + " must appear at most once."),
        fails("second_palette",
              std::string("bad PNG: Chunk ") + PALETTE_CHUNK + " must appear at most once."),
        fails("no_image_data", "bad PNG: IDAT or fdAT chunk is missing."),
        fails("palette_missing", "bad PNG: Missing palette of indexed image."),
        fails("unknown_critical_chunk",
              "bad PNG: Chunk CRIT {critical: yes, private: no, reserved: no, safe to copy: no} "
              "is invalid before PLTE chunk."),
        // The image data.
        fails("deflate_bad_header", "bad PNG: Corrupt deflate stream. incorrect header check"),
        fails("deflate_bad_block_type", "bad PNG: Corrupt deflate stream. invalid block type"),
        fails("image_data_too_short",
              "bad PNG: IDAT or fDAT chunk does not have enough data for image."),
        fails("image_data_restarted",
              std::string("bad PNG: Unexpected restart of ") + DATA_CHUNK + " chunk sequence"),
        fails("row_filter_5", "bad PNG: Unknown filter method 5."),
        // Decompression bombs in stored text and colour profiles.
        fails("text_decompression_bomb", "bad PNG: limits are exceeded"),
        fails("profile_decompression_bomb", "bad PNG: limits are exceeded")),
    [](const testing::TestParamInfo<FixtureCase>& case_info) { return case_info.param.name; });

// A private ancillary chunk, which decoders skip, inserted right after the header.
Bytes with_private_chunk(const Bytes& png, std::size_t data_size) {
    // Four-letter chunk type. The lowercase first letter marks it ancillary, so decoders may skip
    // it, and the lowercase second letter marks it private. The uppercase third letter follows the
    // reserved-bit rule, and the lowercase fourth letter marks it safe to copy.
    const std::uint8_t type[4] = {'p', 'r', 'V', 't'};
    // The data length is written as four big-endian bytes, as PNG requires.
    Bytes chunk = {static_cast<std::uint8_t>(data_size >> 24),
                   static_cast<std::uint8_t>(data_size >> 16),
                   static_cast<std::uint8_t>(data_size >> 8),
                   static_cast<std::uint8_t>(data_size),
                   type[0],
                   type[1],
                   type[2],
                   type[3]};
    // The data bytes are a fixed filler, since only the chunk's size matters to these tests.
    chunk.resize(chunk.size() + data_size, 0x5A);
    // The CRC covers the type and the data but not the length, hence the 4-byte offset.
    const auto crc = static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, chunk.size() - 4));
    chunk.insert(chunk.end(),
                 {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                  static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
    // 33 bytes are the 8-byte signature plus the header chunk: 4 bytes of length, 4 of type, 13 of
    // data and 4 of CRC. The new chunk therefore lands right after the header.
    Bytes out(png.begin(), png.begin() + 33);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

TEST(DecodeIconPng, EmptyInputIsNotAPng) {
    auto result = decode_icon_png({});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "not a PNG");
}

TEST(DecodeIconPng, ExactlyTheSizeLimitDecodes) {
    const Bytes small = read_file(FIXTURES + "rgb8.png");
    // The inserted chunk adds 12 bytes of length, type and CRC on top of its data. Subtracting 12
    // makes the result exactly MAX_PICTURE_BYTES.
    const Bytes largest = with_private_chunk(small, MAX_PICTURE_BYTES - small.size() - 12);
    ASSERT_EQ(largest.size(), MAX_PICTURE_BYTES);
    auto result = decode_icon_png(largest);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->bytes, expected_pixels("rgb8", 16));
}

TEST(DecodeIconPng, OneByteOverTheLimitIsRefusedWhateverItHolds) {
    const Bytes small = read_file(FIXTURES + "rgb8.png");
    // Subtracting 11 gives a valid PNG one byte over the limit. The second input is not a PNG at
    // all. Both must give the size error rather than a format error, so size is checked before
    // anything else.
    for (const Bytes& too_large : {with_private_chunk(small, MAX_PICTURE_BYTES - small.size() - 11),
                                   Bytes(MAX_PICTURE_BYTES + 1, 0)}) {
        auto result = decode_icon_png(too_large);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "picture is over 1 MB");
    }
}

// The 16-bit fixture's reference holds 8-bit samples, so each 16-bit sample must reduce to its
// high byte.
TEST(DecodeIconPng, SixteenBitSamplesGiveTheSamePictureAsTheirHighBytes) {
    auto deep = decode_icon_png(read_file(FIXTURES + "rgba16.png"));
    ASSERT_TRUE(deep.ok()) << deep.error();
    EXPECT_EQ(deep->bytes, expected_pixels("rgba16", 16));
}

// Grey is copied into red, green and blue with alpha 255, and grey-alpha pairs keep their alpha.
// An incomplete trailing group is dropped: 5 grey-alpha bytes give 2 pixels and 8 RGB bytes give 2
// pixels. Input too short for one pixel gives an empty result.
TEST(ColourConversions, SpreadGreyAndAddOpaqueAlpha) {
    EXPECT_EQ(grey_to_rgba(Bytes{0, 7, 255}),
              (Bytes{0, 0, 0, 255, 7, 7, 7, 255, 255, 255, 255, 255}));
    EXPECT_EQ(grey_alpha_to_rgba(Bytes{9, 100, 200, 0, 55}),
              (Bytes{9, 9, 9, 100, 200, 200, 200, 0}));
    EXPECT_EQ(rgb_to_rgba(Bytes{1, 2, 3, 4, 5, 6, 7, 8}), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
    EXPECT_TRUE(grey_to_rgba(Bytes{}).empty());
    EXPECT_TRUE(grey_alpha_to_rgba(Bytes{1}).empty());
    EXPECT_TRUE(rgb_to_rgba(Bytes{1, 2}).empty());
}

}  // namespace
}  // namespace corvela::app_icon
