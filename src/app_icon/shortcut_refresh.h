#pragma once
// Points the program's own shortcuts (on the desktop, in the programs menu and pinned to
// the taskbar) at a new icon file, or back at the executable's own icon.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shortcut_store.h"

namespace corvela {

struct ShortcutRefreshJob {
    std::string link_name;                 // file name of the program's shortcut
    std::string exe_path;                  // the running executable
    std::optional<std::string> icon_path;  // none: the executable's own icon
};

// The name shortcuts carry: the product name, or the package name when none is set.
std::string shortcut_display_name(std::string_view product_name, std::string_view package_name);

// Runs refresh_shortcut_icons for `exe_path` on a thread of its own and waits for it. Does
// nothing at all when the executable's path is an error.
void spawn_shortcut_refresh(ShortcutStore& store, const Result<std::string>& exe_path,
                            std::string_view display_name,
                            const std::optional<std::string>& icon_path, std::ostream& report);
// The same for the running executable, reporting on standard error.
void spawn_shortcut_refresh(ShortcutStore& store, std::string_view display_name,
                            const std::optional<std::string>& icon_path);

// Every existing file named `link_name` in the store's places, in search order.
std::vector<std::string> shortcut_candidates(ShortcutStore& store, const std::string& link_name);

// Updates the icon of each of the program's own shortcuts that does not show the wanted
// icon yet; one line on `report` for each shortcut that could not be handled.
void refresh_shortcut_icons(ShortcutStore& store, const ShortcutRefreshJob& job,
                            std::ostream& report);

// Windows' comparison form of a path: no "\\?\" prefix, "\" for "/", Unicode lower case.
std::string normalize_path_for_compare(std::string_view path);
// Whether two paths are the same in that form; an empty first path never is.
bool same_path(std::string_view first, std::string_view second);

}  // namespace corvela
