/*
 * Gives the X server time for an X11 window, and GDK_CURRENT_TIME otherwise, such as when the
 * window is unrealized or on another backend.
 */
#include "shell/gtk/x11_time.h"

#include <gdk/gdkx.h>

namespace corvela::gtk {

guint32 server_time(GtkWindow* window) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (native != nullptr && GDK_IS_X11_WINDOW(native)) return gdk_x11_get_server_time(native);
    return GDK_CURRENT_TIME;
}

}  // namespace corvela::gtk
