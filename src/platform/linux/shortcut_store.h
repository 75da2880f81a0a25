#pragma once
// The freedesktop store of the program's launchers: "<display name>.desktop" files on the
// user's desktop and in the user's applications folder (and its direct subfolders), whose
// Exec program is the running executable. Their Icon key is rewritten in a temporary file
// that is renamed into place, so a launcher is never seen half written.
//
// Desktop environments watch these folders and pick up the renamed file themselves, so the
// change notices are empty. Launchers that are symbolic links are left alone: rewriting one
// would replace the link with a copy.

#include "platform/shortcut_store.h"

namespace corvela {

// Launcher files larger than this are not read.
inline constexpr std::size_t MAX_LAUNCHER_FILE_BYTES = 1024 * 1024;

class LinuxShortcutStore : public ShortcutStore {
  public:
    // The desktop folder, and the applications folder whose direct subfolders are searched
    // too; an empty path leaves that place out.
    LinuxShortcutStore(std::string desktop_folder, std::string applications_folder);

    std::unique_ptr<ShortcutThreadScope> enter_thread() override;
    std::string shortcut_file_name(std::string_view display_name) const override;
    std::vector<ShortcutPlace> places() override;
    std::vector<std::string> subfolders(const std::string& folder) override;
    std::string join_path(const std::string& folder, const std::string& name) const override;
    bool is_regular_file(const std::string& path) override;
    PathComparison path_comparison() const override { return PathComparison::ExactBytes; }
    Result<std::unique_ptr<Shortcut>> open(const std::string& path) override;
    void notify_item_updated(const std::string& path) override;
    void notify_all_changed() override;

  private:
    std::string desktop_folder_;
    std::string applications_folder_;
};

}  // namespace corvela
