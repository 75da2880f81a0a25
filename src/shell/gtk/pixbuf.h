#pragma once
// Turning an RGBA picture into a GdkPixbuf.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "base/icon_image.h"
#include "shell/gtk/gobject_ptr.h"

namespace corvela::gtk {

// None when the picture's size and byte count disagree.
GObjectPtr<GdkPixbuf> pixbuf_from_icon(const IconImage& icon);

}  // namespace corvela::gtk
