#pragma once
// The steps of loading the executable's icon group as a picture, open for tests.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "base/icon_image.h"
#include "base/result.h"

namespace corvela {

// Resource ID of the executable's icon group.
inline constexpr int DEFAULT_ICON_RESOURCE = 32512;
// Stands in for a system metric that is zero or negative.
inline constexpr int FALLBACK_ICON_SIDE = 32;

// The icon side for a system metric.
int icon_side(int metric);

// Icon group 32512 of `module` at width x height, as RGBA.
Result<IconImage> load_icon_group_image(HMODULE module, int width, int height);

// The bitmap's pixels as BGRA, top row first.
Result<std::vector<std::uint8_t>> read_bitmap_pixels(HBITMAP bitmap, int width, int height);

}  // namespace corvela
