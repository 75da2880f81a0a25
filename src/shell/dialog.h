#pragma once
// Native message dialogs with custom button labels.
//
// Each dialog is shown without an owner window and waits for the user on a thread of the
// dialog service. The service always answers: true exactly for the confirming button;
// the cancelling button, Escape, the close box, and a dialog that cannot be shown (the
// event loop has ended) all give false.

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace corvela {

enum class DialogKind { Info, Warning, Error };

struct MessageDialog {
    std::string title;
    std::string message;
    DialogKind kind = DialogKind::Info;
    std::string ok_label = "Ok";
    // None shows a single button.
    std::optional<std::string> cancel_label;

    MessageDialog& set_title(std::string text) {
        title = std::move(text);
        return *this;
    }
    // The OK/Cancel pair with labels of the caller's.
    MessageDialog& set_buttons(std::string ok, std::string cancel) {
        ok_label = std::move(ok);
        cancel_label = std::move(cancel);
        return *this;
    }
    MessageDialog& set_kind(DialogKind value) {
        kind = value;
        return *this;
    }
};

class DialogService {
  public:
    virtual ~DialogService() = default;

    // A dialog with the message, titled with the package's name, kind Info, button "Ok".
    virtual MessageDialog new_message_dialog(std::string message) const = 0;

    // Returns at once; `on_answer` later runs on a thread of the dialog service.
    virtual void show(MessageDialog dialog, std::function<void(bool)> on_answer) = 0;

    // Blocks the calling thread until the user answers.
    virtual bool show_and_wait(MessageDialog dialog) = 0;
};

}  // namespace corvela
