// A stand-in for the real program while its shell is being written: one window titled
// "Quorvane" with a web view, close-to-hide, and a status icon whose menu ends the process.
// It proves the e2e harness against the same desktop, nothing more.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdint>

namespace {

constexpr const char* page_html =
    "<html><body style='margin:0;min-height:100vh;"
    "background:linear-gradient(to right,#141e30,#243b55)'>"
    "<p id='status-message' style='color:#00ffcc;font-weight:bold;padding-top:400px;"
    "text-align:center'>ready</p></body></html>";

GdkPixbuf* make_icon() {
    static std::array<std::uint8_t, 16 * 16 * 4> pixels{};
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 0x20;
        pixels[i + 1] = 0xc0;
        pixels[i + 2] = 0xa0;
        pixels[i + 3] = 0xff;
    }
    return gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, 16, 16, 64, nullptr,
                                    nullptr);
}

gboolean hide_instead_of_close(GtkWidget* window, GdkEvent*, gpointer) {
    gtk_widget_hide(window);
    return TRUE;
}

GtkWidget* main_window = nullptr;

void open_menu(GtkStatusIcon* icon, guint button, guint time, gpointer menu) {
    gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, gtk_status_icon_position_menu, icon, button,
                   time);
}

// Like the real program, a left click both shows the window and opens the menu.
void show_window(GtkStatusIcon* icon, gpointer menu) {
    gtk_widget_show(main_window);
    gtk_window_present(GTK_WINDOW(main_window));
    open_menu(icon, 1, gtk_get_current_event_time(), menu);
}

void quit(GtkMenuItem*, gpointer) {
    gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GdkPixbuf* icon = make_icon();

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    main_window = window;
    gtk_window_set_title(GTK_WINDOW(window), "Quorvane");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_signal_connect(window, "delete-event", G_CALLBACK(hide_instead_of_close), nullptr);
    GtkWidget* view = webkit_web_view_new();
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page_html, nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);

    GtkWidget* menu = gtk_menu_new();
    GtkWidget* exit_item = gtk_menu_item_new_with_label("Exit Quorvane");
    g_signal_connect(exit_item, "activate", G_CALLBACK(quit), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), exit_item);
    gtk_widget_show_all(menu);

    GtkStatusIcon* tray = gtk_status_icon_new_from_pixbuf(icon);
    gtk_status_icon_set_tooltip_text(tray, "Quorvane");
    g_signal_connect(tray, "activate", G_CALLBACK(show_window), menu);
    g_signal_connect(tray, "popup-menu", G_CALLBACK(open_menu), menu);

    gtk_main();
    g_object_unref(tray);
    return 0;
}
