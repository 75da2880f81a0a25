#pragma once
// The page command that gives the window a title of the site's, and the stored title.

#include <filesystem>
#include <optional>

#include "shell/page_command.h"

namespace corvela {
class Shell;
}

namespace corvela::app_icon {

// The path of app-title.txt in the data folder, creating the folder; none when the folder
// cannot be found or created.
std::optional<std::filesystem::path> title_file_path(const Shell& shell);

// The page command "set_app_title" (argument `title`, text or null). In the institute edition
// a clean title goes on the main window and into app-title.txt; no title (or one that cleans
// to nothing) puts the configured title back and deletes the file. The caption always
// changes before the file. Answers null, or the shell's rejection for an argument of another
// type; file failures are not reported.
void set_app_title(PageCommandCall call);

}  // namespace corvela::app_icon
