/*
 * Builds a pixbuf that owns a copy of an icon's RGBA bytes.
 */
#include "shell/gtk/pixbuf.h"

#include <cstddef>

namespace corvela::gtk {

GObjectPtr<GdkPixbuf> pixbuf_from_icon(const IconImage& icon) {
    // Four bytes a pixel: a 2×3 icon needs exactly 24 bytes.
    const std::size_t expected = std::size_t(icon.width) * icon.height * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected ||
        icon.width > 0x7fffffff / 4) {
        return nullptr;
    }
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    // Rows are packed, so the stride is width × 4, which the width check keeps within int.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width), int(icon.height), int(icon.width) * 4);
    g_bytes_unref(bytes);
    return adopt(pixbuf);
}

}  // namespace corvela::gtk
