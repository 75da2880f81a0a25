#pragma once
// Routes the page commands addressed to the program itself to their bodies, each started
// as a detached task on the shared run time. The body, not the dispatcher, reads the
// arguments and answers the page.

#include <functional>

#include "shell/async_runtime.h"
#include "shell/page_command.h"

namespace corvela {

using CommandBody = std::function<void(PageCommandCall call)>;

// The program's commands, by name.
struct AppCommands {
    CommandBody set_app_title;  // "set_app_title"
    CommandBody set_app_icon;   // "set_app_icon"
};

// The program's own command bodies.
AppCommands app_commands();

// Takes the call and starts its body on `runtime` when the name is exactly one of the
// program's commands (true); otherwise leaves the call alone and answers false, and the
// shell refuses it with "Command <name> not found". Never waits for the body.
bool dispatch_command(PageCommandCall&& call, const AppCommands& commands, AsyncRuntime& runtime);

// The program's dispatcher: its own commands on the process's shared run time.
bool dispatch_command(PageCommandCall&& call);

}  // namespace corvela
