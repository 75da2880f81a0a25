#pragma once
// The institute edition's branding files in the data folder, and the lock that keeps
// changes of the icon apart.
//
//   app-icon.png         the picture the site sent, as received
//   app-icon.choice      "logo" or "default": what every start re-applies
//   app-icon-<hash>.ico  the generated icon file the shortcuts point at
//   app-title.txt        the site's window title, UTF-8, no line end

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace corvela {
class Shell;
}

namespace corvela::app_icon {

inline constexpr std::string_view ICON_PICTURE_FILE = "app-icon.png";
inline constexpr std::string_view ICON_CHOICE_FILE = "app-icon.choice";
inline constexpr std::string_view TITLE_FILE = "app-title.txt";
inline constexpr std::string_view ICON_FILE_PREFIX = "app-icon-";
inline constexpr std::string_view ICON_FILE_SUFFIX = ".ico";

inline constexpr std::string_view CHOICE_LOGO = "logo";
inline constexpr std::string_view CHOICE_DEFAULT = "default";

// Serialises every change of the icon files, the window icon and the shortcuts: held by the
// icon command and by the start-up re-apply for their whole run. A plain blocking lock; a
// holder that throws releases it on the way out.
std::mutex& icon_lock();

// The data folder, created with any missing parents; or the error text.
Result<std::filesystem::path> icon_dir(const Shell& shell);

// Whether a file name is one of the generated icon files ("app-icon-" ... ".ico", exact case).
bool is_generated_icon_file_name(std::string_view name);

// Deletes every generated icon file in `folder` except `keep`. Entries that cannot be listed
// or deleted are skipped, so this never fails; a folder with such a name stays.
void remove_stale_icon_files(const std::filesystem::path& folder,
                             const std::optional<std::filesystem::path>& keep);

}  // namespace corvela::app_icon
