/*
 * Reads a GTK window's state into WindowFacts and runs scripts in a page, for the platform side of
 * the built-in commands. Flags come from GTK getters and from the GdkWindow state bits. Sizes and
 * positions are GTK's logical values multiplied by the widget's integer scale factor.
 */
#include "gtk_runtime.hpp"

namespace shell::gtk {

WindowFacts GtkRuntime::facts_of(const WindowRecord& record) {
    GtkWidget* widget = record.window.get();
    GtkWindow* window = GTK_WINDOW(widget);
    GdkWindow* surface = gtk_widget_get_window(widget);
    // Before the window is realized there is no GdkWindow. The state then reads as no flags, and
    // frame and origin stay zero, so an unrealized window reports zero outer size and positions.
    const GdkWindowState state =
        surface != nullptr ? gdk_window_get_state(surface) : GdkWindowState{};
    // On a scale-2 display, a 400×300 allocation gives inner_size 800×600.
    const int scale = gtk_widget_get_scale_factor(widget);
    GdkRectangle frame{};
    int origin_x = 0;
    int origin_y = 0;
    if (surface != nullptr) {
        gdk_window_get_frame_extents(surface, &frame);
        gdk_window_get_origin(surface, &origin_x, &origin_y);
    }
    const char* title = gtk_window_get_title(window);

    WindowFacts facts;
    facts.title = title != nullptr ? title : "";
    facts.visible = gtk_widget_get_visible(widget) != 0;
    facts.focused = gtk_window_is_active(window) != 0;
    facts.decorated = gtk_window_get_decorated(window) != 0;
    facts.resizable = gtk_window_get_resizable(window) != 0;
    // GTK offers maximising exactly where the window can be resized, and minimising always.
    facts.maximizable = facts.resizable;
    facts.minimizable = true;
    facts.closable = gtk_window_get_deletable(window) != 0;
    facts.enabled = gtk_widget_get_sensitive(widget) != 0;
    facts.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    facts.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    facts.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    facts.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
    facts.scale_factor = scale;
    facts.inner_size = {gtk_widget_get_allocated_width(widget) * scale,
                        gtk_widget_get_allocated_height(widget) * scale};
    // Frame extents include decorations, so outer_size can exceed inner_size. outer_position is
    // the frame's corner and inner_position the client area's origin.
    facts.outer_size = {frame.width * scale, frame.height * scale};
    facts.webview_size = {gtk_widget_get_allocated_width(GTK_WIDGET(record.webview)) * scale,
                          gtk_widget_get_allocated_height(GTK_WIDGET(record.webview)) * scale};
    facts.inner_position = {origin_x * scale, origin_y * scale};
    facts.outer_position = {frame.x * scale, frame.y * scale};
    facts.webview_position = {0, 0};  // the web view fills its window
    return facts;
}

bool GtkRuntime::page_is_live(const PlatformWebView& page) {
    // A page counts as live until its view pointer is cleared; the pointer is not dereferenced
    // here.
    return page.view != nullptr;
}

void GtkRuntime::run_page_script(PlatformWebView& page, const std::string& script) {
    // No completion callback is given, so the script's result and any error are discarded. The
    // explicit byte length is passed instead of relying on the terminator.
    webkit_web_view_evaluate_javascript(page.view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

}  // namespace shell::gtk
