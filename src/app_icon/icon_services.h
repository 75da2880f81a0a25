#pragma once
// What the icon work reaches outside the shell: the program's shortcuts, and standard error
// for its one-line reports. Tests hand in their own.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvela {
class Shell;
}

namespace corvela::app_icon {

struct IconServices {
    // Points the program's own shortcuts at `icon_file`, or back at the executable's own icon
    // when none is given, and returns once that is done.
    std::function<void(std::string_view display_name, const std::optional<std::string>& icon_file)>
        refresh_shortcuts;
    // Writes one line (without its line feed) to standard error.
    std::function<void(std::string_view line)> report;
};

// The running system's shortcuts, and standard error.
const IconServices& system_icon_services();

// The name the program's shortcuts carry: the product name, else the package's name.
std::string shortcut_display_name(const Shell& shell);

}  // namespace corvela::app_icon
