#include "platform/installer_launch.h"

#include <cstdio>
#include <cstdlib>

namespace corvela {

void InstallerLauncher::exit_for_installer() {
    std::fflush(nullptr);
    // Other threads are still running: skip static destructors and exit handlers.
    std::_Exit(0);
}

std::string join_arguments(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line.push_back(' ');
        line += argument;
    }
    return line;
}

}  // namespace corvela
