#pragma once
// Setup of the main window: run once on the event-loop thread when the loop is ready.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "main/shared_flag.h"
#include "shell/shell.h"
#include "shell/webview.h"

namespace corvela {

// What setup wires into the window and starts, gathered so that tests can stand in for
// each part.
struct SetupParts {
    NavigationHandler guard_navigation;
    NewWindowHandler guard_new_window;
    PermissionRequestHandler decide_permission_request;
    std::function<void(WebView&)> grant_media_permissions;
    // Thread bodies, each run on a detached thread of its own.
    std::function<void(ShellHandle, SharedFlag)> update_prompt_thread;
    std::function<void(ShellHandle)> restore_app_icon_at_start;
    std::function<void(MainWindow, SharedFlag)> watch_test_section;
    std::function<void(MainWindow, bool)> reveal_fallback_thread;
    // The institute edition's stored title, restored on the event-loop thread.
    std::function<std::optional<std::filesystem::path>(const ShellHandle&)> title_file_path;
    std::function<std::optional<std::string>(const std::optional<std::string>&)>
        sanitize_window_title;
    std::function<void(const ShellHandle&, const std::string&)> set_main_window_title;
    // Starts a detached thread; fails with the system's text when it cannot.
    std::function<Status(std::function<void()>)> spawn_thread;
};

// Starts `body` on a detached thread with the default stack.
Status spawn_detached_thread(std::function<void()> body);

// Creates the main window hidden and white from the first window entry, with the
// page-integration script and the handlers; pre-grants media; starts the reveal fallback,
// update prompt, (institute) icon re-apply threads; (institute) restores the stored
// title; starts the test-section watcher. Stops the program when there is no window entry
// or a thread cannot be started.
Status setup_main_window(SharedFlag in_test, const ShellHandle& shell, const SetupParts& parts);

// How much of a stored text file is read at start (a stored title is at most 240 bytes).
inline constexpr std::size_t kMaxStoredTextBytes = 64 * 1024;

// The file as UTF-8 text, of a longer file its first kMaxStoredTextBytes bytes less a
// character cut short there; none when it is missing, unreadable or not UTF-8.
std::optional<std::string> read_file_to_text(const std::filesystem::path& path);

}  // namespace corvela
