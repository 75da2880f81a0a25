#include "main/close_guard.h"

#include <string>

namespace corvela {

void confirm_close_during_test(const CloseGuard& guard, DialogService& dialogs,
                               const std::shared_ptr<Window>& window, WindowEvent& event) {
    if (event.kind() != WindowEventKind::CloseRequested) return;
    if (!guard.in_test->load(std::memory_order_relaxed)) return;
    // Every close request during a test is held, also while the question is on screen.
    event.cancel_close();
    if (guard.close_prompt_open->exchange(true)) return;

    MessageDialog dialog = dialogs.new_message_dialog(std::string(kCloseDialogMessage));
    dialog.set_title(std::string(kCloseDialogTitle))
        .set_buttons(std::string(kCloseButtonLabel), std::string(kStayButtonLabel));
    dialogs.show(std::move(dialog),
                 [window, close_prompt_open = guard.close_prompt_open](bool answer) {
                     handle_close_answer(answer, window, close_prompt_open);
                 });
}

void handle_close_answer(bool answer, const std::shared_ptr<Window>& window,
                         const SharedFlag& close_prompt_open) {
    close_prompt_open->store(false);
    // The user's answer decides, even if the test has ended meanwhile.
    if (answer) (void)window->destroy();
}

}  // namespace corvela
