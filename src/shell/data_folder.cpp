#include "shell/data_folder.h"

#include <system_error>

#include "base/io_error.h"

namespace corvela {

Result<std::filesystem::path> ensure_app_data_folder(const std::filesystem::path& user_data_dir,
                                                     std::string_view identifier) {
    // The same text as when the system cannot name the folder at all.
    if (user_data_dir.empty()) return Err("unknown path");
    if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
        identifier == "..") {
        return Err("unusable application identifier");
    }
    std::filesystem::path folder = user_data_dir / std::filesystem::path(identifier);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The plain I/O text: callers such as the icon work report it after their own prefix.
    if (error) return Err(io_error_text(error));
    return folder;
}

}  // namespace corvela
