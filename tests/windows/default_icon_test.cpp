// Built four times, each executable with its own icon group (ICON_FIXTURE): the six-image
// RGBA group, a 32-bit image without alpha but with an AND mask, a monochrome image, none.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/default_icon.h"
#include "platform/windows/window_icon.h"

namespace corvela {
namespace {

// Reads the whole file as bytes. A missing file gives an empty vector. Marked unused because only
// some ICON_FIXTURE builds call it.
[[maybe_unused]] std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream file(std::string(CORVELA_TEST_DATA_DIR) + "/windows/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The first pixel that differs, for a readable failure.
[[maybe_unused]] std::string first_difference(const IconImage& image,
                                              const std::vector<std::uint8_t>& expected) {
    // Steps one 4-byte pixel at a time over the shorter of the two buffers. A partial trailing
    // pixel is not compared.
    for (std::size_t i = 0; i + 3 < image.rgba.size() && i + 3 < expected.size(); i += 4) {
        for (int c = 0; c < 4; ++c) {
            if (image.rgba[i + c] != expected[i + c]) {
                // The longest possible text (20-digit index, eight 3-digit values) is about 70
                // characters, which fits here.
                char text[96];
                std::snprintf(text, sizeof text, "pixel %zu: %u,%u,%u,%u instead of %u,%u,%u,%u",
                              i / 4, image.rgba[i], image.rgba[i + 1], image.rgba[i + 2],
                              image.rgba[i + 3], expected[i], expected[i + 1], expected[i + 2],
                              expected[i + 3]);
                return text;
            }
        }
    }
    // If no pixel differs over the common length, this still tells equal buffers from buffers of
    // different lengths.
    return image.rgba.size() == expected.size() ? "none" : "lengths differ";
}

// Non-positive metrics fall back to 32; positive ones pass through unchanged.
TEST(DefaultIcon, SystemMetricsThatAreNotPositiveGiveThirtyTwo) {
    EXPECT_EQ(icon_side(0), 32);
    EXPECT_EQ(icon_side(-4), 32);
    EXPECT_EQ(icon_side(48), 48);
}

#if ICON_FIXTURE == 1
TEST(DefaultIcon, IsTheExecutablesIconAtTheLargeIconSizePixelForPixel) {
    // Width follows SM_CXICON and height follows SM_CYICON. The fixture is chosen by width alone.
    const int side = icon_side(GetSystemMetrics(SM_CXICON));
    auto icon = load_default_window_icon();
    ASSERT_TRUE(icon.ok()) << icon.error();
    EXPECT_EQ(icon->width, static_cast<std::uint32_t>(side));
    EXPECT_EQ(icon->height, static_cast<std::uint32_t>(icon_side(GetSystemMetrics(SM_CYICON))));
    const auto expected = fixture("app-icon-" + std::to_string(side) + ".rgba");
    ASSERT_FALSE(expected.empty()) << "no fixture for side " << side;
    EXPECT_EQ(icon->rgba, expected) << first_difference(*icon, expected);
}

TEST(DefaultIcon, EveryImageOfTheGroupReadsBackAsItsPicture) {
    // Each side is read straight from the executable's icon group and compared with its own
    // fixture.
    for (int side : {16, 24, 32, 48, 64}) {
        auto icon = load_icon_group_image(GetModuleHandleW(nullptr), side, side);
        ASSERT_TRUE(icon.ok()) << side << ": " << icon.error();
        const auto expected = fixture("app-icon-" + std::to_string(side) + ".rgba");
        EXPECT_EQ(icon->rgba, expected) << side << ": " << first_difference(*icon, expected);
    }
}

TEST(DefaultIcon, BitmapPixelsAreReadTopRowFirstAsBgra) {
    BITMAPINFO info{};
    // A negative height makes a top-down DIB, so the first 8 bytes in memory are the top row. 2×2
    // pixels at 32 bits give 16 bytes.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    const std::uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::memcpy(bits, pixels, sizeof pixels);
    auto read = read_bitmap_pixels(bitmap, 2, 2);
    DeleteObject(bitmap);
    ASSERT_TRUE(read.ok()) << read.error();
    // The bytes must come back exactly as written, with channels not reordered and rows not
    // flipped.
    EXPECT_EQ(*read, std::vector<std::uint8_t>(std::begin(pixels), std::end(pixels)));
}

TEST(DefaultIcon, AnUnreadableBitmapIsAFailureWithItsCode) {
    // A null handle must fail with a message that ends in a parenthesised hex code.
    auto read = read_bitmap_pixels(nullptr, 4, 4);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().ends_with(")") && read.error().find("(0x") != std::string::npos)
        << read.error();
}
#elif ICON_FIXTURE == 2
TEST(DefaultIcon, AlphaComesFromTheMaskWhenTheColoursHaveNone) {
    auto icon = load_icon_group_image(GetModuleHandleW(nullptr), 32, 32);
    ASSERT_TRUE(icon.ok()) << icon.error();
    const auto expected = fixture("mask-icon-32.rgba");
    EXPECT_EQ(icon->rgba, expected) << first_difference(*icon, expected);
}
#elif ICON_FIXTURE == 3
TEST(DefaultIcon, AMonochromeIconIsNotSupported) {
    auto icon = load_default_window_icon();
    ASSERT_FALSE(icon.ok());
    // The whole message is fixed, code included.
    EXPECT_EQ(icon.error(), "monochrome icons are not supported (0x80070032)");
}
#elif ICON_FIXTURE == 4
TEST(DefaultIcon, AnExecutableWithoutTheIconGroupHasNone) {
    auto icon = load_default_window_icon();
    ASSERT_FALSE(icon.ok());
    // Only the code prefix is checked; the rest of the message may vary.
    EXPECT_NE(icon.error().find("(0x8007"), std::string::npos) << icon.error();
}
#endif

}  // namespace
}  // namespace corvela
