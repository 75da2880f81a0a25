#pragma once
// The program's per-user data folder.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace corvela {

// `user_data_dir` joined with the application identifier, created with any missing
// parents. Fails with the system's text when the folder cannot be created.
Result<std::filesystem::path> ensure_app_data_folder(const std::filesystem::path& user_data_dir,
                                                     std::string_view identifier);

}  // namespace corvela
