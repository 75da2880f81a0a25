#pragma once
// Encoding a picture as a plain PNG stream for the icon file.

#include <cstdint>
#include <vector>

#include "app_icon/rgba_picture.h"
#include "base/result.h"

namespace corvela::app_icon {

// Signature, IHDR (8-bit, not interlaced), IDAT and IEND, nothing else: RGBA when `with_alpha`,
// otherwise RGB with the alpha bytes left out. Compression settings are fixed, so the same
// picture always gives the same bytes.
Result<std::vector<std::uint8_t>> encode_png(const RgbaPicture& picture, bool with_alpha);

}  // namespace corvela::app_icon
