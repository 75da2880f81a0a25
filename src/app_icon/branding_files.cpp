/*
 * Helpers for the branding files in the data folder: a process-wide lock, a folder lookup that
 * creates the folder on demand, a test for generated icon file names and a sweep that deletes old
 * icon files. The sweep uses the name test to pick its candidates, then skips the file to keep and
 * any directory, and ignores every listing or deletion error.
 */
#include "app_icon/branding_files.h"

#include <string>
#include <system_error>

#include "base/io_error.h"
#include "shell/shell.h"

namespace corvela::app_icon {

std::mutex& icon_lock() {
    // Leaked on purpose: worker threads may still hold it while the process ends.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

Result<std::filesystem::path> icon_dir(const Shell& shell) {
    auto folder = shell.app_data_folder();
    if (!folder) return Err(folder.error());
    std::error_code error;
    // create_directories reports no error when the folder already exists, so every call can run
    // it.
    std::filesystem::create_directories(*folder, error);
    if (error) return Err(io_error_text(error));
    return *folder;
}

bool is_generated_icon_file_name(std::string_view name) {
    // The length check keeps prefix and suffix from sharing bytes; "app-icon-.ico", with nothing
    // between them, still matches.
    return name.size() >= ICON_FILE_PREFIX.size() + ICON_FILE_SUFFIX.size() &&
           name.starts_with(ICON_FILE_PREFIX) && name.ends_with(ICON_FILE_SUFFIX);
}

void remove_stale_icon_files(const std::filesystem::path& folder,
                             const std::optional<std::filesystem::path>& keep) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return;
    // increment(error) never throws; the loop ends at the first entry that cannot be read.
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) return;
        const std::filesystem::path path = folder / entries->path().filename();
        if (!is_generated_icon_file_name(entries->path().filename().string())) continue;
        // Paths compare lexically, so keep matches only when it is spelled as folder / file name.
        if (keep && path == *keep) continue;
        // remove() would also take an empty folder; only files go.
        std::error_code type_error;
        // symlink_status does not follow links, so a link to a folder counts as a link and is
        // removed, not its target; if the type cannot be read, removal is tried and its error
        // ignored.
        if (std::filesystem::is_directory(std::filesystem::symlink_status(path, type_error)))
            continue;
        std::filesystem::remove(path, type_error);
    }
}

}  // namespace corvela::app_icon
