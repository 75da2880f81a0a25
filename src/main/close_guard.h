#pragma once
// Asks before the window closes while a mock test is open, so a test is not lost to a
// stray click. Outside a test the window closes as usual.

#include <memory>
#include <string_view>

#include "main/shared_flag.h"
#include "shell/dialog.h"
#include "shell/window.h"

namespace corvela {

inline constexpr std::string_view kCloseDialogTitle = "Close Corvela?";
inline constexpr std::string_view kCloseDialogMessage =
    "A test is open. Your answers so far are saved. Close the app anyway?";
inline constexpr std::string_view kCloseButtonLabel = "Close";
inline constexpr std::string_view kStayButtonLabel = "Stay";

// The window-event handler's data: `in_test` is only read here (the test-section watcher
// writes it); `close_prompt_open` is true while a close question waits for its answer.
struct CloseGuard {
    SharedFlag in_test;
    SharedFlag close_prompt_open;
};

// On a close request during a test: cancels the close and, unless a question is already
// open, asks "Close Corvela?" without waiting for the answer. Other events, and close
// requests outside a test, are left alone.
void confirm_close_during_test(const CloseGuard& guard, DialogService& dialogs,
                               const std::shared_ptr<Window>& window, WindowEvent& event);

// The question's answer, on a dialog thread: first marks the question as gone, then
// destroys the window for "Close" (true). A window that is already gone is left alone.
void handle_close_answer(bool answer, const std::shared_ptr<Window>& window,
                         const SharedFlag& close_prompt_open);

}  // namespace corvela
