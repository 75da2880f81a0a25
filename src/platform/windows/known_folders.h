#pragma once
// The current user's known folders (desktop, programs menu, application data).

#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace corvela {

// The folder's path for the current user, or none when it cannot be resolved or its path is
// not well-formed UTF-16.
std::optional<std::string> known_folder_path(REFKNOWNFOLDERID folder);

// The user's local application-data folder, under which the program keeps its data folder;
// "unknown path" when it cannot be resolved.
Result<std::filesystem::path> local_app_data_folder();

}  // namespace corvela
