/*
 * Finds the program's shortcut files in the store's places and rewrites the icon location of those
 * whose target is the given executable. spawn_shortcut_refresh builds a ShortcutRefreshJob and
 * runs refresh_shortcut_icons on a separate thread, joining it before it returns.
 * refresh_shortcut_icons walks shortcut_candidates and hands each path to refresh_one. It reports
 * each failure as one line and sends one store-wide change notice when any shortcut was saved.
 * Paths are compared as given, or through normalize_path_for_compare under the Windows rule.
 */
#include "app_icon/shortcut_refresh.h"

#include <iostream>
#include <string>
#include <system_error>
#include <thread>

#include "base/unicode_case.h"
#include "platform/current_exe.h"

namespace corvela {
namespace {

void report_line(std::ostream& report, const std::string& path, const std::string& error) {
    // One write per line, so lines from two threads never interleave.
    report << ("app icon: " + path + ": " + error + "\n") << std::flush;
}

// Under the Windows rule "C:/App/X.EXE" and "c:\app\x.exe" compare equal. Any other rule compares
// the bytes as they are.
std::string comparison_form(PathComparison rule, std::string_view path) {
    return rule == PathComparison::WindowsRule ? normalize_path_for_compare(path)
                                               : std::string(path);
}

// same_path under the store's own rule.
bool same_path_in(const ShortcutStore& store, std::string_view first, std::string_view second) {
    const PathComparison rule = store.path_comparison();
    // An empty first path never matches, even an empty second path. So a shortcut without a target
    // or an icon path is never taken as matching.
    return !first.empty() && comparison_form(rule, first) == comparison_form(rule, second);
}

// Updates one shortcut when it is the program's own and shows another icon. Gives whether
// it was saved, or the text to report.
Result<bool> refresh_one(ShortcutStore& store, const ShortcutRefreshJob& job,
                         const std::string& path, const std::string& wanted_icon) {
    // Any failure from open, target, set_icon_location or save comes back as error text. The
    // caller reports it and goes on to the next path.
    auto shortcut = store.open(path);
    if (!shortcut) return Err(shortcut.error());
    auto target = (*shortcut)->target();
    if (!target) return Err(target.error());
    // A shortcut pointing elsewhere counts as unchanged, not as failed, so it produces no report
    // line.
    if (!same_path_in(store, *target, job.exe_path)) return false;  // another program's

    // An unreadable location is read as none: the executable's own icon.
    const ShortcutIconLocation location =
        (*shortcut)->icon_location().value_or(ShortcutIconLocation{});
    // There is nothing to do when index 0 already names the wanted icon. The same holds when the
    // job wants the executable's icon and the shortcut has no icon path of its own. Any nonzero
    // index forces a rewrite.
    if (location.index == 0 && (same_path_in(store, location.path, wanted_icon) ||
                                (!job.icon_path && location.path.empty()))) {
        return false;
    }
    // notify_item_updated is reached only after both the new location and the save have succeeded.
    if (auto set = (*shortcut)->set_icon_location(wanted_icon, 0); !set) return Err(set.error());
    if (auto saved = (*shortcut)->save(); !saved) return Err(saved.error());
    store.notify_item_updated(path);
    return true;
}

}  // namespace

// An empty product name falls back to the package name, even when that is empty too.
std::string shortcut_display_name(std::string_view product_name, std::string_view package_name) {
    return std::string(product_name.empty() ? package_name : product_name);
}

// Candidates cover each place's folder and, for places with with_subfolders, each subfolder the
// store lists. Only regular files are kept. Search order is preserved and duplicates are not
// removed.
std::vector<std::string> shortcut_candidates(ShortcutStore& store, const std::string& link_name) {
    std::vector<std::string> candidates;
    for (const ShortcutPlace& place : store.places()) {
        candidates.push_back(store.join_path(place.folder, link_name));
        if (!place.with_subfolders) continue;
        for (const std::string& subfolder : store.subfolders(place.folder)) {
            candidates.push_back(store.join_path(subfolder, link_name));
        }
    }
    std::erase_if(candidates,
                  [&](const std::string& path) { return !store.is_regular_file(path); });
    return candidates;
}

void refresh_shortcut_icons(ShortcutStore& store, const ShortcutRefreshJob& job,
                            std::ostream& report) {
    // thread_scope lives until the function returns, so every store call below runs inside it.
    const auto thread_scope = store.enter_thread();
    // With no icon_path, the wanted icon is the executable itself at index 0.
    const std::string& wanted_icon = job.icon_path ? *job.icon_path : job.exe_path;
    bool changed = false;
    for (const std::string& path : shortcut_candidates(store, job.link_name)) {
        auto saved = refresh_one(store, job, path, wanted_icon);
        if (!saved) {
            report_line(report, path, saved.error());
        } else if (*saved) {
            changed = true;
        }
    }
    // One store-wide notice is sent after the loop, and only when at least one shortcut was saved.
    if (changed) store.notify_all_changed();
}

void spawn_shortcut_refresh(ShortcutStore& store, const Result<std::string>& exe_path,
                            std::string_view display_name,
                            const std::optional<std::string>& icon_path, std::ostream& report) {
    if (!exe_path) return;
    // The worker captures job, store and report by reference. The join below keeps these
    // references valid while it runs.
    const ShortcutRefreshJob job{store.shortcut_file_name(display_name), *exe_path, icon_path};
    try {
        // std::thread's constructor throws std::system_error when no thread can be started. That
        // is caught below and written to report instead of propagating.
        std::thread worker([&] {
            try {
                refresh_shortcut_icons(store, job, report);
            } catch (...) {
                // An abnormal end of the refresh is not the caller's failure.
            }
        });
        worker.join();
    } catch (const std::system_error& error) {
        report << ("app icon: failed to spawn thread: " + std::string(error.what()) + "\n")
               << std::flush;
    }
}

void spawn_shortcut_refresh(ShortcutStore& store, std::string_view display_name,
                            const std::optional<std::string>& icon_path) {
    spawn_shortcut_refresh(store, current_executable_path(), display_name, icon_path, std::cerr);
}

std::string normalize_path_for_compare(std::string_view path) {
    // The verbatim prefix is dropped only at the very start. For example "\\?\C:/Dir" becomes
    // "c:\dir".
    constexpr std::string_view kVerbatimPrefix = "\\\\?\\";
    if (path.starts_with(kVerbatimPrefix)) path.remove_prefix(kVerbatimPrefix.size());
    std::string text(path);
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return to_lower_unicode(text);
}

bool same_path(std::string_view first, std::string_view second) {
    return !first.empty() &&
           normalize_path_for_compare(first) == normalize_path_for_compare(second);
}

}  // namespace corvela
