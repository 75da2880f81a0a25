#pragma once
// The Windows store of shortcuts: .lnk files in the current user's known folders, read and
// written through the shell-link COM object.

#include <windows.h>

#include <array>
#include <string>

#include "platform/shortcut_store.h"

namespace corvela {

// Units of the buffers that receive a shortcut's target and icon location.
inline constexpr std::size_t LINK_BUFFER_UNITS = 1024;
// Below the roaming application-data folder: where the taskbar keeps pinned shortcuts.
inline constexpr const char* PINNED_TASKBAR_SUBPATH =
    "Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar";

// The text up to the first zero unit (all of it when there is none); unpaired surrogates
// become U+FFFD.
std::string wide_buffer_to_string(const std::array<wchar_t, LINK_BUFFER_UNITS>& buffer);

// Whether a listed entry is a folder to search: a folder that is no symbolic link or
// junction (a reparse point whose tag is a name surrogate).
bool is_searchable_subfolder(DWORD attributes, DWORD reparse_tag);

class WindowsShortcutStore : public ShortcutStore {
  public:
    std::unique_ptr<ShortcutThreadScope> enter_thread() override;
    std::string shortcut_file_name(std::string_view display_name) const override;
    std::vector<ShortcutPlace> places() override;
    std::vector<std::string> subfolders(const std::string& folder) override;
    std::string join_path(const std::string& folder, const std::string& name) const override;
    bool is_regular_file(const std::string& path) override;
    PathComparison path_comparison() const override { return PathComparison::WindowsRule; }
    Result<std::unique_ptr<Shortcut>> open(const std::string& path) override;
    void notify_item_updated(const std::string& path) override;
    void notify_all_changed() override;
};

}  // namespace corvela
