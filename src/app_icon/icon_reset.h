#pragma once
// Putting the executable's own icon back, and re-applying the stored choice at start.

#include "app_icon/icon_services.h"
#include "base/result.h"
#include "shell/shell.h"

namespace corvela::app_icon {

// The largest app-icon.choice read at start; it only ever holds "logo" or "default".
inline constexpr std::size_t MAX_CHOICE_FILE_BYTES = 4096;

// Sets the default window icon (when there is one) and points the shortcuts back at the
// executable; with `save` records "default" and deletes app-icon.png; then deletes every
// generated icon file. The choice is written before the picture goes, so a failure never
// leaves "logo" without its picture. The caller holds icon_lock().
Status reset_to_default_icon(const Shell& shell, bool save,
                             const IconServices& services = system_icon_services());

// Re-applies what app-icon.choice records ("logo": the stored picture, "default": the
// executable's icon; trimmed, exact case), under icon_lock(). Without a readable choice it
// does nothing; a failure to re-apply is one "app icon at start: " line on standard error.
void restore_app_icon_at_start(const Shell& shell,
                               const IconServices& services = system_icon_services());

// The body of the thread that setup starts in the institute edition.
void restore_app_icon_at_start_entry(ShellHandle shell);

}  // namespace corvela::app_icon
