/*
 * Provides the production IconServices, built once on first use: shortcut refreshes through the
 * system shortcut store, and reports to standard error. Also derives the name the shortcuts carry.
 */
#include "app_icon/icon_services.h"

#include <iostream>

#include "app_icon/shortcut_refresh.h"
#include "platform/shortcut_store.h"
#include "shell/shell.h"

namespace corvela::app_icon {

const IconServices& system_icon_services() {
    static const IconServices services{
        [](std::string_view display_name, const std::optional<std::string>& icon_file) {
            // The store is fetched on each refresh, not once with the services.
            const auto store = system_shortcut_store();
            spawn_shortcut_refresh(*store, display_name, icon_file);
        },
        [](std::string_view line) {
            // One write per line, so lines from two threads never interleave.
            std::cerr << (std::string(line) + "\n") << std::flush;
        }};
    return services;
}

std::string shortcut_display_name(const Shell& shell) {
    // An unset product name is passed as an empty string; the shared helper chooses between it and
    // the package name.
    return corvela::shortcut_display_name(shell.settings().product_name.value_or(""),
                                          shell.package_identity().name);
}

}  // namespace corvela::app_icon
