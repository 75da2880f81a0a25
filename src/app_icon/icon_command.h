#pragma once
// The page command through which the site sets the program's icon or puts the default back.

#include "app_icon/icon_services.h"
#include "shell/async_runtime.h"
#include "shell/page_command.h"

namespace corvela::app_icon {

// Where the icon work runs: one thread of its own, so that waiting for icon_lock(), decoding,
// writing files and refreshing shortcuts never occupy the shared run time's workers (a page
// setting its icon in a loop must not hold up the update check). One thread is enough, since
// the work is serialised by the lock anyway.
AsyncRuntime& branding_worker();

// The page command "set_app_icon" (argument `png`: base64 PNG text, optionally a data URL,
// or null for the default icon). An argument of another type is rejected at once. In the
// institute edition the work is queued on `worker` and done under icon_lock(); a failure
// becomes one "app icon: " line on standard error. The page gets null once the work is
// done; the desktop edition answers null at once and changes nothing.
void set_app_icon(PageCommandCall call, AsyncRuntime& worker, const IconServices& services);
void set_app_icon(PageCommandCall call);

}  // namespace corvela::app_icon
