/*
 * Finds the running executable by reading the /proc/self/exe link; a failed read gives the
 * system's error text.
 */
#include "platform/current_exe.h"

#include <filesystem>
#include <system_error>

#include "base/io_error.h"

namespace corvela {

Result<std::string> current_executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return Err(io_error_text(error));
    return path.string();
}

}  // namespace corvela
