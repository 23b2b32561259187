#include "gtk_icon.hpp"

#include "shell/tray_settings.hpp"

namespace shell::gtk {

GObjectRef<GdkPixbuf> pixbuf_from_icon(const IconImage& icon) {
    if (!icon_converts(icon) || icon.width() == 0 || icon.height() == 0) {
        return {};
    }
    GBytes* bytes = g_bytes_new(icon.pixels().data(), icon.pixels().size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width()),
        static_cast<int>(icon.height()), static_cast<int>(icon.width() * 4));
    g_bytes_unref(bytes);
    return GObjectRef<GdkPixbuf>::adopt(pixbuf);
}

}  // namespace shell::gtk
