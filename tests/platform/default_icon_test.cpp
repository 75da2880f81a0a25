#include "platform/default_icon.h"

#include <gtest/gtest.h>

#include <array>

namespace corvela {
namespace {

std::array<std::uint8_t, 4> pixel(const IconImage& icon, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t(y) * icon.width + x) * 4;
    return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

TEST(DefaultIcon, TheEmbeddedBundleIconDecodesToStraightRgba) {
    auto icon = load_default_window_icon();
    ASSERT_TRUE(icon.ok()) << icon.error();
    ASSERT_EQ(icon->width, 128u);
    ASSERT_EQ(icon->height, 128u);
    ASSERT_EQ(icon->rgba.size(), 128u * 128u * 4u);
    // Red, green, blue, alpha, top row first: a transparent corner, the teal ground at the
    // centre, the white ring on the left, the amber dot on the right.
    EXPECT_EQ(pixel(*icon, 0, 0)[3], 0);
    EXPECT_EQ(pixel(*icon, 64, 64), (std::array<std::uint8_t, 4>{14, 92, 99, 255}));
    EXPECT_EQ(pixel(*icon, 27, 64), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(*icon, 101, 64), (std::array<std::uint8_t, 4>{245, 176, 65, 255}));
}

}  // namespace
}  // namespace corvela
