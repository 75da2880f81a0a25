/*
 * Builds the ordered list of the shell's own injected scripts from the security settings and this
 * run's bridge key.
 */
#include "shell/shell_scripts.h"

#include "shell/page_bridge.h"

namespace corvela {

std::string prototype_freeze_script() {
    return "Object.freeze(Object.prototype);\n";
}

std::vector<InitScript> shell_page_scripts(const SecuritySettings& security,
                                           std::string_view bridge_key) {
    std::vector<InitScript> scripts;
    if (security.freeze_prototype) {
        scripts.push_back({prototype_freeze_script(), /*main_frame_only=*/false});
    }
    // Added whatever the settings say, and after the freeze script when there is one.
    scripts.push_back({bridge_script(bridge_key), /*main_frame_only=*/true});
    return scripts;
}

}  // namespace corvela
