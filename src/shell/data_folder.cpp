#include "shell/data_folder.h"

#include <system_error>

namespace corvela {

Result<std::filesystem::path> ensure_app_data_folder(const std::filesystem::path& user_data_dir,
                                                     std::string_view identifier) {
    if (user_data_dir.empty()) return Err("no user data directory");
    if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
        identifier == "..") {
        return Err("unusable application identifier");
    }
    std::filesystem::path folder = user_data_dir / std::filesystem::path(identifier);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return Err("cannot create " + folder.string() + ": " + error.message() + " (os error " +
                   std::to_string(error.value()) + ")");
    }
    return folder;
}

}  // namespace corvela
