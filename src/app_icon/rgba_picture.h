#pragma once
// A square picture as straight (not premultiplied) 8-bit RGBA.

#include <cstdint>
#include <vector>

namespace corvela::app_icon {

struct RgbaPicture {
    // R, G, B, A per pixel; rows top first, pixels left first, rows back to back.
    // Always exactly side * side * 4 bytes.
    std::vector<std::uint8_t> bytes;
    std::uint32_t side = 0;

    friend bool operator==(const RgbaPicture&, const RgbaPicture&) = default;
};

}  // namespace corvela::app_icon
