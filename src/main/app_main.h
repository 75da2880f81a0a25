#pragma once
// The program's entry: registers its parts with the shell, builds the application
// context on a thread with a large stack, builds the application and runs its event loop.

#include "config/edition.h"

namespace corvela {

// Does not return: the event loop keeps the thread until the process ends. Start-up
// failures end the process with status 101 and a line on standard error.
[[noreturn]] void app_main(const EditionDeclaration& edition);

}  // namespace corvela
