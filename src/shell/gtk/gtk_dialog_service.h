#pragma once
// Message dialogs as GtkMessageDialogs without an owner window. The dialog itself lives
// on the event loop; the answer is handed to a thread of the service's own.

#include <memory>
#include <string>

#include "shell/dialog.h"
#include "shell/gtk/gtk_event_loop.h"

namespace corvela::gtk {

class GtkDialogService : public DialogService {
  public:
    GtkDialogService(GtkEventLoop& loop, std::string default_title);

    MessageDialog new_message_dialog(std::string message) const override;
    void show(MessageDialog dialog, std::function<void(bool)> on_answer) override;
    bool show_and_wait(MessageDialog dialog) override;

  private:
    GtkEventLoop& loop_;
    std::string default_title_;
};

}  // namespace corvela::gtk
