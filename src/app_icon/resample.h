#pragma once
// Resizing a square picture for an icon.

#include <cstdint>

#include "app_icon/rgba_picture.h"

namespace corvela::app_icon {

// The picture at `side` pixels: an area average weighted by alpha, in integer arithmetic only,
// so the same source and side always give the same bytes (the icon file is named after a hash
// of them). Each output pixel covers the source block from floor(k * n / s) up to
// max(floor((k + 1) * n / s), floor(k * n / s) + 1) in both directions; colour is the
// alpha-weighted mean (rounded half up, 0 where the block is wholly transparent) and alpha the
// plain mean. Enlarging therefore repeats source pixels. The source must keep the picture's
// invariant and have a side of at least 1.
RgbaPicture resample_rgba(const RgbaPicture& source, std::uint32_t side);

}  // namespace corvela::app_icon
