#pragma once
// The restart prompt: once per run, right after start, an update is looked for and
// downloaded in the background; once no mock test is open the user is asked whether to
// restart into it. Nothing shows unless an update downloaded and verified.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/shared_flag.h"
#include "main/update_service.h"
#include "shell/dialog.h"
#include "shell/shell.h"

namespace corvela {

inline constexpr std::string_view kUpdateDialogTitle = "Update ready";
inline constexpr std::string_view kRestartNowLabel = "Restart now";
inline constexpr std::string_view kLaterLabel = "Later";
// How often a finished download looks again whether the test has ended.
inline constexpr std::chrono::seconds kUpdateTestRecheck{5};

// "Corvela 1.2.3 is ready. Restart now to update? It takes a few seconds."
std::string update_dialog_message(std::string_view name, std::string_view version);

// What the prompt needs from the outside world, injectable so tests can drive it.
struct UpdatePrompt {
    // Blocks until the check and download have finished; an offer only when it verified.
    std::function<std::optional<UpdateOffer>()> download_update;
    std::function<void(std::chrono::seconds)> sleep;
    // Starts the installer and ends the process; returns only when that failed.
    std::function<void(UpdateOffer)> install_update;
};

// One pass: download, wait while a test is open, ask, and install only when the answer is
// "Restart now" and no test has opened meanwhile.
void run_update_prompt(const UpdatePrompt& prompt, DialogService& dialogs, std::string_view name,
                       const std::atomic<bool>& in_test);

// The thread body: the pass above with the shell's run time, dialogs and update service.
void update_prompt_thread(ShellHandle shell, SharedFlag in_test);

// The thread's start routine: runs the body, and keeps anything thrown inside it from
// ending more than this thread.
void update_prompt_thread_entry(ShellHandle shell, SharedFlag in_test);

}  // namespace corvela
