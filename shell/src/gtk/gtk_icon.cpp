/*
 * Converts an IconImage into a GdkPixbuf, giving an empty reference when the icon cannot convert
 * or has a zero width or height.
 */
#include "gtk_icon.hpp"

#include "gtk_handles.hpp"
#include "shell/tray_settings.hpp"

namespace shell::gtk {

GObjectRef<GdkPixbuf> pixbuf_from_icon(const IconImage& icon) {
    if (!icon_converts(icon) || icon.width() == 0 || icon.height() == 0) {
        return {};
    }
    // The pixels are read as 8-bit RGBA rows of width×4 bytes with no row padding.
    const UniqueBytes bytes(g_bytes_new(icon.pixels().data(), icon.pixels().size()));
    return adopt_object(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width()),
        static_cast<int>(icon.height()), static_cast<int>(icon.width() * 4)));
}

}  // namespace shell::gtk
