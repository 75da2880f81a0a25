#pragma once
// The executable's own icon, which every window gets when it has none of its own.

#include "base/icon_image.h"
#include "base/result.h"

namespace corvela {

// The icon built into the executable, at the system's large-icon size, as RGBA.
Result<IconImage> load_default_window_icon();

}  // namespace corvela
