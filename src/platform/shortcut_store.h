#pragma once
// The user's shortcuts to programs, as the icon refresh sees them: where they live, how one
// is opened and changed, and how the desktop is told. Each system supplies its own store.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvela {

// Where a shortcut's icon comes from: a file and the index of the icon inside it.
struct ShortcutIconLocation {
    std::string path;
    int index = 0;
};

// One opened shortcut file. Error texts are the ones the refresh reports for that file.
class Shortcut {
  public:
    virtual ~Shortcut() = default;
    // The program the shortcut starts.
    virtual Result<std::string> target() = 0;
    virtual Result<ShortcutIconLocation> icon_location() = 0;
    virtual Status set_icon_location(const std::string& path, int index) = 0;
    // Writes the changed shortcut back to the file it was opened from.
    virtual Status save() = 0;
};

// How this system tells whether two paths are the same file's.
enum class PathComparison {
    WindowsRule,  // letter case, "/" for "\" and a "\\?\" prefix make no difference
    ExactBytes,
};

// A folder that may hold the program's shortcut.
struct ShortcutPlace {
    std::string folder;
    bool with_subfolders = false;  // its direct subfolders are searched too
};

// Held for the whole of a refresh on the thread that runs it (a COM apartment on Windows).
class ShortcutThreadScope {
  public:
    virtual ~ShortcutThreadScope() = default;
};

class ShortcutStore {
  public:
    virtual ~ShortcutStore() = default;

    virtual std::unique_ptr<ShortcutThreadScope> enter_thread() = 0;

    // The file name of the program's shortcut for a display name ("Corvela" -> "Corvela.lnk").
    virtual std::string shortcut_file_name(std::string_view display_name) const = 0;
    // The current user's places, in search order; a place that cannot be found is left out.
    virtual std::vector<ShortcutPlace> places() = 0;
    // Full paths of a folder's direct subfolders in listing order, symbolic links and
    // junctions left out; an unreadable folder or entry gives fewer, never an error.
    virtual std::vector<std::string> subfolders(const std::string& folder) = 0;
    virtual std::string join_path(const std::string& folder, const std::string& name) const = 0;
    // True for an existing file that is not a folder; any error gives false.
    virtual bool is_regular_file(const std::string& path) = 0;
    virtual PathComparison path_comparison() const = 0;

    virtual Result<std::unique_ptr<Shortcut>> open(const std::string& path) = 0;

    // Tells the desktop that one shortcut changed, or that icons changed everywhere.
    virtual void notify_item_updated(const std::string& path) = 0;
    virtual void notify_all_changed() = 0;
};

// The running system's store of the current user's shortcuts.
std::unique_ptr<ShortcutStore> system_shortcut_store();

}  // namespace corvela
