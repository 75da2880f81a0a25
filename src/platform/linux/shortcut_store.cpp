/*
 * Linux shortcut store whose shortcuts are .desktop files in the desktop and applications folders,
 * opened as LauncherFile objects that parse them with DesktopEntryText. target resolves the Exec
 * program, the icon methods work on the Icon key, and save writes the edited text atomically and
 * puts back the file's mode. Folder listing and file checks turn errors into fewer results or
 * false.
 */
#include "platform/linux/shortcut_store.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/atomic_file.h"
#include "base/io_error.h"
#include "platform/linux/desktop_entry.h"

namespace corvela {
namespace {

using desktop_entry::DesktopEntryText;

class LauncherFile : public Shortcut {
  public:
    // mode is the stat mode taken at open; save uses it both for the write check and for the
    // restored permissions.
    LauncherFile(std::string path, std::string text, mode_t mode)
        : path_(std::move(path)), entry_(text), mode_(mode) {}

    Result<std::string> target() override {
        if (!entry_.has_main_group()) return Err("not a launcher: no [Desktop Entry] group");
        // A missing Exec key gives an empty program, and so an empty target.
        const std::string program = desktop_entry::exec_program(
            desktop_entry::unescape_value(entry_.raw_value("Exec").value_or("")));
        // The running executable's path is the resolved one: resolve the launcher's too, so
        // a launcher that starts the program through a link is still the program's own.
        std::error_code error;
        // Only absolute paths are resolved; a relative or unresolvable one is returned as written,
        // so "corvela %U" gives corvela.
        if (!program.empty() && program.front() == '/') {
            auto resolved = std::filesystem::canonical(program, error);
            if (!error) return resolved.string();
        }
        return program;
    }

    Result<ShortcutIconLocation> icon_location() override {
        // Launchers hold no icon index, so the index is always 0 and set_icon_location ignores the
        // one it is given.
        return ShortcutIconLocation{
            desktop_entry::unescape_value(entry_.raw_value("Icon").value_or("")), 0};
    }

    Status set_icon_location(const std::string& path, int /*index*/) override {
        if (!entry_.has_main_group()) return Err("not a launcher: no [Desktop Entry] group");
        // Escaping keeps a leading blank or a backslash of the path intact when the value is read
        // back.
        entry_.set_raw_value("Icon", desktop_entry::escape_value(path));
        return {};
    }

    Status save() override {
        // A launcher the user made read-only stays as it is, even for a user who could
        // replace it.
        if ((mode_ & S_IWUSR) == 0) return Err(io_error_text(EACCES));
        if (auto written = write_file_atomically(path_, entry_.text()); !written) return written;
        // The new file has the default mode; launchers are often marked executable.
        if (::chmod(path_.c_str(), mode_ & 07777) != 0) return Err(io_error_text(errno));
        return {};
    }

  private:
    std::string path_;
    DesktopEntryText entry_;
    mode_t mode_;
};

}  // namespace

LinuxShortcutStore::LinuxShortcutStore(std::string desktop_folder, std::string applications_folder)
    : desktop_folder_(std::move(desktop_folder)),
      applications_folder_(std::move(applications_folder)) {}

std::unique_ptr<ShortcutThreadScope> LinuxShortcutStore::enter_thread() {
    return std::make_unique<ShortcutThreadScope>();
}

std::string LinuxShortcutStore::shortcut_file_name(std::string_view display_name) const {
    return std::string(display_name) + ".desktop";
}

std::vector<ShortcutPlace> LinuxShortcutStore::places() {
    std::vector<ShortcutPlace> found;
    if (!desktop_folder_.empty()) found.push_back({desktop_folder_, false});
    if (!applications_folder_.empty()) found.push_back({applications_folder_, true});
    return found;
}

std::vector<std::string> LinuxShortcutStore::subfolders(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // An error opening or advancing the listing ends the loop with the subfolders found so far.
    for (const std::filesystem::directory_iterator end; !error && entries != end;
         entries.increment(error)) {
        std::error_code type_error;
        // is_directory follows links, so the symlink check keeps linked folders out.
        if (entries->is_directory(type_error) && !entries->is_symlink(type_error)) {
            found.push_back(join_path(folder, entries->path().filename().string()));
        }
    }
    return found;
}

std::string LinuxShortcutStore::join_path(const std::string& folder,
                                          const std::string& name) const {
    return (std::filesystem::path(folder) / name).string();
}

bool LinuxShortcutStore::is_regular_file(const std::string& path) {
    std::error_code error;
    // symlink_status does not follow links, so a link to a file gives false, as does a path that
    // cannot be read.
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

Result<std::unique_ptr<Shortcut>> LinuxShortcutStore::open(const std::string& path) {
    struct stat info {};
    // stat follows links, so mode_ is the target's; a missing file fails here, before any read.
    if (::stat(path.c_str(), &info) != 0) return Err(io_error_text(errno));
    auto bytes = read_file_bytes(path, MAX_LAUNCHER_FILE_BYTES);
    if (!bytes) return Err(bytes.error());
    return std::unique_ptr<Shortcut>(std::make_unique<LauncherFile>(
        path, std::string(bytes->begin(), bytes->end()), info.st_mode));
}

void LinuxShortcutStore::notify_item_updated(const std::string& /*path*/) {}

void LinuxShortcutStore::notify_all_changed() {}

std::unique_ptr<ShortcutStore> system_shortcut_store() {
    // GLib reads XDG_DATA_HOME and user-dirs.dirs the way the desktop does; the desktop
    // folder falls back to ~/Desktop.
    const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
    const char* data = g_get_user_data_dir();
    // A null data folder from GLib leaves the applications place out, since places() drops empty
    // folders.
    return std::make_unique<LinuxShortcutStore>(
        desktop ? desktop : "",
        data ? (std::filesystem::path(data) / "applications").string() : "");
}

}  // namespace corvela
