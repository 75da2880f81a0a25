#include "app_icon/resample.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace corvela::app_icon {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

RgbaPicture picture_of(std::uint32_t side, const std::vector<Pixel>& pixels) {
    RgbaPicture picture{{}, side};
    for (const Pixel& p : pixels) picture.bytes.insert(picture.bytes.end(), p.begin(), p.end());
    return picture;
}

Pixel pixel_at(const RgbaPicture& picture, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &picture.bytes[(std::size_t{y} * picture.side + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

RgbaPicture random_picture(std::uint32_t side, unsigned seed) {
    std::mt19937 random(seed);
    RgbaPicture picture{std::vector<std::uint8_t>(std::size_t{side} * side * 4), side};
    for (auto& byte : picture.bytes) byte = static_cast<std::uint8_t>(random());
    return picture;
}

// Pixel (x, y) of a side x side picture whose red channel is x and green channel is y.
RgbaPicture coordinate_picture(std::uint32_t side) {
    RgbaPicture picture{std::vector<std::uint8_t>(std::size_t{side} * side * 4), side};
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            std::uint8_t* p = &picture.bytes[(std::size_t{y} * side + x) * 4];
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[3] = 255;
        }
    }
    return picture;
}

TEST(ResampleRgba, SameSideCopiesAndClearsFullyTransparentPixels) {
    RgbaPicture source = random_picture(17, 1);
    // Make some pixels fully transparent with a bright stored colour.
    for (std::size_t i = 0; i < source.bytes.size(); i += 4 * 5) {
        source.bytes[i] = 250, source.bytes[i + 3] = 0;
    }
    const RgbaPicture out = resample_rgba(source, 17);
    ASSERT_EQ(out.side, 17u);
    for (std::size_t i = 0; i < source.bytes.size(); i += 4) {
        const bool transparent = source.bytes[i + 3] == 0;
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_EQ(out.bytes[i + c], transparent ? 0 : source.bytes[i + c]) << i;
        }
    }
}

TEST(ResampleRgba, EnlargingRepeatsSourcePixelsRoundingDown) {
    const RgbaPicture out = resample_rgba(coordinate_picture(16), 24);
    const std::vector<std::uint8_t> expected_columns = {
        0, 0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8, 9, 10, 10, 11, 12, 12, 13, 14, 14, 15};
    for (std::uint32_t x = 0; x < 24; ++x) {
        EXPECT_EQ(pixel_at(out, x, 0)[0], expected_columns[x]) << "column " << x;
        EXPECT_EQ(pixel_at(out, 0, x)[1], expected_columns[x]) << "row " << x;
    }
}

TEST(ResampleRgba, ShrinkingTilesUnevenBlocksAtFlooredBoundaries) {
    // Mark one source row per block boundary; a block's mean shows which rows it holds.
    RgbaPicture source{std::vector<std::uint8_t>(100 * 100 * 4), 100};
    for (std::uint32_t y = 0; y < 100; ++y) {
        for (std::uint32_t x = 0; x < 100; ++x) {
            std::uint8_t* p = &source.bytes[(std::size_t{y} * 100 + x) * 4];
            p[1] = static_cast<std::uint8_t>(y * 2), p[3] = 255;
        }
    }
    const RgbaPicture out = resample_rgba(source, 16);
    // Rows of the first blocks: 0-5, 6-11, 12-17, 18-24, 25-30: means of 2y, rounded half up.
    const std::vector<std::uint8_t> expected = {5, 17, 29, 42, 55};
    for (std::uint32_t y = 0; y < expected.size(); ++y) {
        EXPECT_EQ(pixel_at(out, 0, y)[1], expected[y]) << "block row " << y;
    }
}

// Two columns of a 2 x 2 picture shrunk to one pixel: each case is one block of four pixels.
struct BlockCase {
    std::string name;
    Pixel left;
    Pixel right;
    Pixel expected;
};

void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

class ResampleBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(ResampleBlock, AveragesTheBlock) {
    const BlockCase& c = GetParam();
    const RgbaPicture source = picture_of(2, {c.left, c.right, c.left, c.right});
    EXPECT_EQ(pixel_at(resample_rgba(source, 1), 0, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResampleBlock,
    testing::Values(
        // Colour comes from the opaque red alone; alpha (255 * 2 + 2) / 4 = 128.
        BlockCase{
            "TransparentColourAddsNothing", {255, 0, 0, 255}, {255, 255, 255, 0}, {255, 0, 0, 128}},
        BlockCase{"WhollyTransparentIsAllZero", {200, 100, 50, 0}, {10, 20, 30, 0}, {0, 0, 0, 0}},
        // Alpha 1 with red 1 and 2: red (6 + 2) / 4 = 2, alpha (4 + 2) / 4 = 1.
        BlockCase{"ExactHalvesRoundUp", {1, 0, 0, 1}, {2, 0, 0, 1}, {2, 0, 0, 1}},
        // Weighted: (10 * 50 + 20 * 150) * 2 / 400 = 17.5, rounded up to 18.
        BlockCase{"ColourWeightedByAlpha", {10, 0, 0, 50}, {20, 0, 0, 150}, {18, 0, 0, 100}}),
    [](const testing::TestParamInfo<BlockCase>& case_info) { return case_info.param.name; });

TEST(ResampleRgba, EveryBlockIs64By64From1024To16) {
    // Alpha 255 in exactly one pixel of each 64 x 64 block, 0 elsewhere: 255 / 4096 rounds to 0,
    // while the colour of that one pixel is kept whole.
    RgbaPicture source{std::vector<std::uint8_t>(1024 * 1024 * 4), 1024};
    for (std::uint32_t by = 0; by < 16; ++by) {
        for (std::uint32_t bx = 0; bx < 16; ++bx) {
            std::uint8_t* p = &source.bytes[(std::size_t{by * 64 + 63} * 1024 + bx * 64 + 63) * 4];
            p[0] = static_cast<std::uint8_t>(bx * 16), p[1] = static_cast<std::uint8_t>(by * 16);
            p[3] = 255;
        }
    }
    const RgbaPicture out = resample_rgba(source, 16);
    for (std::uint32_t by = 0; by < 16; ++by) {
        for (std::uint32_t bx = 0; bx < 16; ++bx) {
            EXPECT_EQ(pixel_at(out, bx, by), (Pixel{static_cast<std::uint8_t>(bx * 16),
                                                    static_cast<std::uint8_t>(by * 16), 0, 0}));
        }
    }
}

TEST(ResampleRgba, ZeroSideGivesAnEmptyPicture) {
    const RgbaPicture out = resample_rgba(random_picture(16, 2), 0);
    EXPECT_EQ(out.side, 0u);
    EXPECT_TRUE(out.bytes.empty());
}

TEST(ResampleRgba, SameInputGivesSameBytes) {
    const RgbaPicture source = random_picture(255, 3);
    EXPECT_EQ(resample_rgba(source, 48), resample_rgba(source, 48));
}

}  // namespace
}  // namespace corvela::app_icon
