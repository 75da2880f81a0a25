#include "shell/dialog_component.h"

#include "shell/dialog.h"
#include "shell/shell.h"

namespace corvela {

Status DialogComponent::init(const std::shared_ptr<Shell>& shell, const nlohmann::json&) {
    shell_ = shell;
    return {};
}

std::string dialog_page_script() {
    // A page's confirm expects its answer at once, but the answer comes back later through
    // a promise; a pending promise would read as "yes" in `if (confirm(...))`, so confirm
    // answers "no" at once and the dialog, when the page may show one, only informs.
    return R"JS((function () {
  var bridge = window.__SHELL_INTERNALS__;
  if (!bridge) return;
  function show(text, buttons) {
    var message = text === undefined ? "" : String(text);
    var args = { message: message };
    if (buttons) { args.okLabel = buttons[0]; args.cancelLabel = buttons[1]; }
    bridge.invoke("plugin:dialog|message", args).then(function () {}, function () {});
  }
  window.alert = function (text) { show(text); };
  window.confirm = function (text) { show(text, ["Ok", "Cancel"]); return false; };
})();
)JS";
}

std::vector<InitScript> DialogComponent::page_scripts() const {
    return {InitScript{dialog_page_script(), true}};
}

namespace {

std::optional<std::string> text_field(const nlohmann::json& args, const char* key) {
    auto found = args.find(key);
    if (found == args.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

bool DialogComponent::handle_command(std::string_view command, PageCommandCall&& call) {
    if (command != "message") return false;
    auto shell = shell_.lock();
    const auto* args = std::get_if<nlohmann::json>(&call.args);
    if (!shell || args == nullptr || !args->is_object()) {
        call.reply.reject("invalid args for command message");
        return true;
    }
    DialogService& dialogs = shell->dialog_service();
    MessageDialog dialog = dialogs.new_message_dialog(text_field(*args, "message").value_or(""));
    if (auto title = text_field(*args, "title")) dialog.set_title(*title);
    if (auto kind = text_field(*args, "kind")) {
        if (*kind == "warning") dialog.set_kind(DialogKind::Warning);
        if (*kind == "error") dialog.set_kind(DialogKind::Error);
    }
    if (auto ok = text_field(*args, "okLabel")) dialog.ok_label = *ok;
    if (auto cancel = text_field(*args, "cancelLabel")) dialog.cancel_label = *cancel;
    dialogs.show(std::move(dialog), [reply = call.reply](bool answer) { reply.resolve(answer); });
    return true;
}

}  // namespace corvela
