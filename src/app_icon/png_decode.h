#pragma once
// Checking the PNG picture that is to become the program's icon, and decoding it to RGBA.

#include <cstdint>
#include <span>
#include <vector>

#include "app_icon/rgba_picture.h"
#include "base/result.h"

namespace corvela::app_icon {

// The picture as square 8-bit RGBA, or the reason it cannot be the icon, checked in this order:
//   "picture is over 1 MB"                  more than MAX_PICTURE_BYTES bytes
//   "not a PNG"                             shorter than 8 bytes, or not the PNG signature
//   "bad PNG: {description}"                the header or a chunk before the image data is bad
//   "picture must be square, 16 to 1024 px, got {width}×{height}"
//   "bad PNG: {description}"                the image data is bad
// Palette pictures are expanded (with their tRNS alpha), 1/2/4-bit grey is scaled to 8 bits,
// a tRNS colour on grey or RGB becomes alpha 0 and 16-bit samples keep their high byte. Only
// the first image is decoded; gamma and significant-bit chunks do not change the pixels.
Result<RgbaPicture> decode_icon_png(std::span<const std::uint8_t> png);

// The three ways decoded 8-bit samples become RGBA.
// Each grey g becomes g, g, g, 255.
std::vector<std::uint8_t> grey_to_rgba(std::span<const std::uint8_t> grey);
// Each pair g, a becomes g, g, g, a; an odd last byte is dropped.
std::vector<std::uint8_t> grey_alpha_to_rgba(std::span<const std::uint8_t> grey_alpha);
// Each triple r, g, b becomes r, g, b, 255; an incomplete last triple is dropped.
std::vector<std::uint8_t> rgb_to_rgba(std::span<const std::uint8_t> rgb);

}  // namespace corvela::app_icon
