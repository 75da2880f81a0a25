/*
 * Shows message dialogs through GTK and hands each one's answer back once. A request is posted to
 * the event loop, where present builds an ownerless GtkMessageDialog and connects its response and
 * destroy signals to a shared AnswerSlot. show waits for the slot's future on a detached thread
 * and calls the callback there; show_and_wait waits on the calling thread. The slot keeps only the
 * first answer, so a failed post, a response and the later destroy can all feed it.
 */
#include "shell/gtk/gtk_dialog_service.h"

#include <gtk/gtk.h>

#include <future>
#include <mutex>
#include <thread>

#include "shell/gtk/gobject_ptr.h"

namespace corvela::gtk {

namespace {

// The one answer of one dialog; the first answer counts, later ones are dropped.
class AnswerSlot {
  public:
    // Called from the response and destroy handlers and from show after a failed post; the flag
    // turns later calls into no-ops, since a second set_value would throw.
    void give(bool answer) {
        std::lock_guard lock(mutex_);
        if (given_) return;
        given_ = true;
        promise_.set_value(answer);
    }
    std::future<bool> future() { return promise_.get_future(); }

  private:
    std::mutex mutex_;
    std::promise<bool> promise_;
    bool given_ = false;
};

GtkMessageType message_type(DialogKind kind) {
    switch (kind) {
        case DialogKind::Warning:
            return GTK_MESSAGE_WARNING;
        case DialogKind::Error:
            return GTK_MESSAGE_ERROR;
        case DialogKind::Info:
            break;
    }
    return GTK_MESSAGE_INFO;
}

GtkWidget* make_dialog(const MessageDialog& dialog) {
    // The message is passed as a "%s" argument so that percent signs in it are shown rather than
    // read as format directives.
    GtkWidget* widget =
        gtk_message_dialog_new(nullptr, GtkDialogFlags(0), message_type(dialog.kind),
                               GTK_BUTTONS_NONE, "%s", dialog.message.c_str());
    gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
    // Only this button answers GTK_RESPONSE_OK; Cancel, Escape and the close box give other
    // responses and so false.
    gtk_dialog_add_button(GTK_DIALOG(widget), dialog.ok_label.c_str(), GTK_RESPONSE_OK);
    if (dialog.cancel_label) {
        gtk_dialog_add_button(GTK_DIALOG(widget), dialog.cancel_label->c_str(),
                              GTK_RESPONSE_CANCEL);
    }
    return widget;
}

// Shows the dialog on the loop thread; the slot receives the answer, or false when the
// dialog goes away unanswered.
void present(const MessageDialog& dialog, std::shared_ptr<AnswerSlot> slot) {
    GtkWidget* widget = make_dialog(dialog);
    // One heap copy of the slot serves both handlers; the destroy notify of the second connection
    // deletes it, and the first connection has none.
    auto* held = new std::shared_ptr<AnswerSlot>(std::move(slot));
    g_signal_connect_data(
        widget, "response", to_callback([](GtkDialog* self, gint response, gpointer data) {
            (*static_cast<std::shared_ptr<AnswerSlot>*>(data))->give(response == GTK_RESPONSE_OK);
            gtk_widget_destroy(GTK_WIDGET(self));
        }),
        held, nullptr, GConnectFlags(0));
    g_signal_connect_data(
        widget, "destroy", to_callback([](GtkWidget*, gpointer data) {
            (*static_cast<std::shared_ptr<AnswerSlot>*>(data))->give(false);
        }),
        held,
        +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<AnswerSlot>*>(data); },
        GConnectFlags(0));
    gtk_widget_show_all(widget);
    gtk_window_present(GTK_WINDOW(widget));
}

}  // namespace

GtkDialogService::GtkDialogService(GtkEventLoop& loop, std::string default_title)
    : loop_(loop), default_title_(std::move(default_title)) {}

MessageDialog GtkDialogService::new_message_dialog(std::string message) const {
    MessageDialog dialog;
    dialog.title = default_title_;
    dialog.message = std::move(message);
    return dialog;
}

void GtkDialogService::show(MessageDialog dialog, std::function<void(bool)> on_answer) {
    auto slot = std::make_shared<AnswerSlot>();
    auto answer = std::make_shared<std::future<bool>>(slot->future());
    auto wait_and_answer = [answer, on_answer] { on_answer(answer->get()); };
    // The waiting thread starts before anything is shown, so when it cannot be created the caller
    // gets false and no dialog appears.
    try {
        std::thread(wait_and_answer).detach();
    } catch (const std::system_error&) {
        on_answer(false);
        return;
    }
    if (!loop_.post([dialog = std::move(dialog), slot] { present(dialog, slot); })) {
        slot->give(false);
    }
}

bool GtkDialogService::show_and_wait(MessageDialog dialog) {
    auto slot = std::make_shared<AnswerSlot>();
    auto answer = slot->future();
    if (!loop_.post([dialog = std::move(dialog), slot] { present(dialog, slot); })) {
        return false;
    }
    // On the loop thread post has already run present, and a bare get would block the very loop
    // the dialog needs; on any other thread get just blocks until the answer.
    if (loop_.is_loop_thread()) {
        // Called from the loop itself: keep the loop turning until the user has answered.
        while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            gtk_main_iteration();
        }
    }
    return answer.get();
}

}  // namespace corvela::gtk
