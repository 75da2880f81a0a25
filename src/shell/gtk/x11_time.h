#pragma once
// The X server's current time for a window, which window managers want with a request to
// focus it. Kept apart because Xlib's headers define macros that clash with our names.

#include <gtk/gtk.h>

namespace corvela::gtk {

guint32 server_time(GtkWindow* window);

}  // namespace corvela::gtk
