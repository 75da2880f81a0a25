#include "main/update_prompt.h"

#include <thread>

namespace corvela {

std::string update_dialog_message(std::string_view name, std::string_view version) {
    return std::string(name) + " " + std::string(version) +
           " is ready. Restart now to update? It takes a few seconds.";
}

void run_update_prompt(const UpdatePrompt& prompt, DialogService& dialogs, std::string_view name,
                       const std::atomic<bool>& in_test) {
    std::optional<UpdateOffer> offer = prompt.download_update();
    if (!offer) return;

    // Never interrupt a mock test; the flag is read before the first sleep.
    while (in_test.load()) prompt.sleep(kUpdateTestRecheck);

    MessageDialog dialog =
        dialogs.new_message_dialog(update_dialog_message(name, offer->release.version_text));
    dialog.set_title(std::string(kUpdateDialogTitle))
        .set_buttons(std::string(kRestartNowLabel), std::string(kLaterLabel));
    bool restart = dialogs.show_and_wait(std::move(dialog));

    // A test opened while the question was up wins over the answer.
    if (restart && !in_test.load()) prompt.install_update(std::move(*offer));
}

void update_prompt_thread(ShellHandle shell, SharedFlag in_test) {
    UpdatePrompt prompt{
        [shell] {
            return shell->runtime().block_on([shell]() -> std::optional<UpdateOffer> {
                // A task must not throw on the run time's worker; a failure is no update.
                try {
                    return download_update(shell);
                } catch (...) {
                    return std::nullopt;
                }
            });
        },
        [](std::chrono::seconds pause) { std::this_thread::sleep_for(pause); },
        [shell](UpdateOffer offer) { (void)install_update(shell, std::move(offer)); },
    };
    run_update_prompt(prompt, shell->dialog_service(), shell->package_identity().name, *in_test);
}

void update_prompt_thread_entry(ShellHandle shell, SharedFlag in_test) {
    try {
        update_prompt_thread(std::move(shell), std::move(in_test));
    } catch (...) {
        // The update is optional: whatever went wrong ends this thread alone, silently.
    }
}

}  // namespace corvela
