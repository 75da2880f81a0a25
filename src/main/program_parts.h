#pragma once
// The program's parts as start-up registers them and setup wires them in.

#include <memory>

#include "main/setup.h"
#include "shell/component.h"

namespace corvela {

// The handlers and thread bodies setup uses in the running program.
SetupParts program_setup_parts();

// The update service's component, registered as "updater".
std::shared_ptr<Component> make_update_component();

}  // namespace corvela
