#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "gtk_object.hpp"
#include "shell/icon_image.hpp"

namespace shell::gtk {

// The image as a pixbuf (RGBA, straight alpha, as GDK wants it), or empty when its byte count
// is not 4 * width * height or it has no pixels.
GObjectRef<GdkPixbuf> pixbuf_from_icon(const IconImage& icon);

}  // namespace shell::gtk
