#pragma once

#include <glib.h>
#include <webkit2/webkit2.h>

#include "sysapi/unique_handle.hpp"

namespace shell::gtk {

using UniqueBytes = sysapi::UniqueHandle<GBytes*, &g_bytes_unref, nullptr>;
using UniqueUserScript =
    sysapi::UniqueHandle<WebKitUserScript*, &webkit_user_script_unref, nullptr>;
using UniqueMainLoop = sysapi::UniqueHandle<GMainLoop*, &g_main_loop_unref, nullptr>;

// A source attached to a main context: taken off the context, then its reference dropped.
inline void destroy_attached_source(GSource* source) {
    g_source_destroy(source);
    g_source_unref(source);
}
using AttachedSource = sysapi::UniqueHandle<GSource*, &destroy_attached_source, nullptr>;

}  // namespace shell::gtk
