#pragma once
// Making a PNG picture the program's icon: window, icon file, stored picture and shortcuts.

#include <cstdint>
#include <span>

#include "app_icon/icon_services.h"
#include "base/result.h"

namespace corvela {
class Shell;
}

namespace corvela::app_icon {

inline constexpr std::uint32_t WINDOW_ICON_SIDE = 256;

// Checks and decodes the PNG, writes the seven-size icon file into the data folder (unless a
// file of that name, and so of that content, is there), with `save` also app-icon.png and
// the choice "logo", sets a 256-pixel window icon, points the shortcuts at the icon file and
// waits for that, then deletes the older icon files. A failure is one line of text and
// leaves the window and the stored choice as they were. The caller holds icon_lock().
Status apply_png_icon(const Shell& shell, std::span<const std::uint8_t> png, bool save,
                      const IconServices& services = system_icon_services());

}  // namespace corvela::app_icon
