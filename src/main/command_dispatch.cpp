/*
 * Matches a page command's name against the program's two commands and, on a match, moves the call
 * into a task on the async runtime. The one-argument form uses a command table built once and the
 * shared runtime.
 */
#include "main/command_dispatch.h"

#include <string_view>
#include <utility>

#include "app_icon/icon_command.h"
#include "app_icon/title_command.h"

namespace corvela {

bool dispatch_command(PageCommandCall&& call, const AppCommands& commands, AsyncRuntime& runtime) {
    const CommandBody* body = nullptr;
    if (call.name == std::string_view("set_app_title")) {
        body = &commands.set_app_title;
    } else if (call.name == std::string_view("set_app_icon")) {
        body = &commands.set_app_icon;
    }
    // Not taken: the call stays with the shell, which refuses it with its reply channel.
    if (body == nullptr) return false;
    // The body is copied into the task, and the call is moved only after its name has matched, so
    // a refused call goes back to the shell unchanged.
    runtime.spawn([body = *body, call = std::move(call)]() mutable { body(std::move(call)); });
    return true;
}

AppCommands app_commands() {
    return {[](PageCommandCall call) { app_icon::set_app_title(std::move(call)); },
            [](PageCommandCall call) { app_icon::set_app_icon(std::move(call)); }};
}

bool dispatch_command(PageCommandCall&& call) {
    // Built on first use and kept for the process; every call after that reuses the same bodies.
    static const AppCommands commands = app_commands();
    return dispatch_command(std::move(call), commands, AsyncRuntime::shared());
}

}  // namespace corvela
