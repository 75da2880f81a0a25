#pragma once
// The shell's own page scripts, which every web view runs at the start of each document
// before the components' and the window's scripts.

#include <string>
#include <string_view>
#include <vector>

#include "config/app_settings.h"
#include "shell/window_builder.h"

namespace corvela {

// Freezes `Object.prototype`, so no later script can add to or change what every object
// inherits.
std::string prototype_freeze_script();

// In the order they must run: with prototype freezing on, its script comes first and runs
// in every frame (each frame has an `Object.prototype` of its own); then the command bridge,
// top frame only.
std::vector<InitScript> shell_page_scripts(const SecuritySettings& security,
                                           std::string_view bridge_key);

}  // namespace corvela
