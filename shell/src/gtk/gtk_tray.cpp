// The tray icon is a GtkStatusIcon, which GTK 3 deprecates but which is still the one way to
// sit in an XEmbed system tray; its calls are fenced off from the deprecation warning.
#include <memory>
#include <string>

#include "gtk_icon.hpp"
#include "gtk_runtime.hpp"

namespace shell::gtk {

namespace {

// Buttons 1, 2 and 3 map to left, middle and right; any other button, such as a side button, is
// not reported.
std::optional<MouseButton> button_of(guint button) {
    switch (button) {
        case 1:
            return MouseButton::left;
        case 2:
            return MouseButton::middle;
        case 3:
            return MouseButton::right;
        default:
            return std::nullopt;
    }
}

// The tray event for a GDK button event, or nothing for buttons the tray does not report.
std::optional<TrayMouseEvent> tray_event_of(const TrayRecord& tray, const GdkEventButton& event) {
    auto button = button_of(event.button);
    if (!button) {
        return std::nullopt;
    }
    TrayMouseEvent mapped;
    // A press or a release becomes a click with a down or up state, and a double press becomes a
    // double_click with no state set. Other types, such as a triple press, yield nothing.
    switch (event.type) {
        case GDK_BUTTON_PRESS:
            mapped.kind = TrayEventKind::click;
            mapped.state = ButtonState::down;
            break;
        case GDK_BUTTON_RELEASE:
            mapped.kind = TrayEventKind::click;
            mapped.state = ButtonState::up;
            break;
        case GDK_2BUTTON_PRESS:
            mapped.kind = TrayEventKind::double_click;
            break;
        default:
            return std::nullopt;
    }
    mapped.button = button;
    mapped.cursor_x = event.x_root;
    mapped.cursor_y = event.y_root;
    GdkRectangle area{};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (gtk_status_icon_get_geometry(tray.icon.get(), nullptr, &area, nullptr)) {
        mapped.icon_rect = {area.x, area.y, static_cast<std::uint32_t>(area.width),
                            static_cast<std::uint32_t>(area.height)};
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    mapped.tray_id = tray.id;
    return mapped;
}

// Returning TRUE ends GTK's handling for reported buttons; an unreported button returns FALSE and
// passes through.
gboolean on_tray_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* tray = static_cast<TrayRecord*>(data);
    auto mapped = tray_event_of(*tray, *event);
    if (!mapped) {
        return FALSE;
    }
    // Handed to the loop, never handled here.
    tray->runtime->post_input_event(
        [posted = *mapped](ShellRuntime& runtime) { runtime.dispatch_tray_event(posted); });
    // The menu opens on the release of a button the settings allow, and only when the tray has a
    // menu. With both flags true, which is the default, a left or a right release opens it after
    // the click has been posted.
    const bool released = mapped->kind == TrayEventKind::click && mapped->state == ButtonState::up;
    const bool opens = (mapped->button == MouseButton::left && tray->menu_on_left_click) ||
                       (mapped->button == MouseButton::right && tray->menu_on_right_click);
    if (released && opens && tray->menu) {
        gtk_menu_popup_at_pointer(GTK_MENU(tray->menu.get()), reinterpret_cast<GdkEvent*>(event));
    }
    return TRUE;
}

// The item's id is object data set in create_tray_impl; an item without it posts an empty id.
void on_menu_item(GtkMenuItem* item, gpointer data) {
    auto* tray = static_cast<TrayRecord*>(data);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "quorvane-id"));
    tray->runtime->post_input_event(
        [chosen = std::string(id != nullptr ? id : "")](ShellRuntime& runtime) {
            runtime.dispatch_menu_choice(chosen);
        });
}

}  // namespace

ShellStatus GtkRuntime::create_tray_impl(const TraySettings& settings) {
    // The record lives on the heap, so the pointer given to the signal handlers stays valid while
    // trays_ grows.
    auto tray = std::make_unique<TrayRecord>();
    tray->runtime = this;
    tray->id = settings.id;
    tray->menu_on_left_click = settings.menu_on_left_click;
    tray->menu_on_right_click = settings.menu_on_right_click;
    tray->menu_data = settings.menu;

    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    tray->icon = adopt_object(gtk_status_icon_new());
    GtkStatusIcon* icon = tray->icon.get();
    if (settings.image) {
        // An image the system does not take leaves the icon without one.
        if (auto pixbuf = pixbuf_from_icon(*settings.image)) {
            gtk_status_icon_set_from_pixbuf(icon, pixbuf.get());
        }
    }
    if (settings.tooltip) {
        gtk_status_icon_set_tooltip_text(icon, settings.tooltip->c_str());
    }
    if (settings.title) {
        gtk_status_icon_set_title(icon, settings.title->c_str());
    }
    G_GNUC_END_IGNORE_DEPRECATIONS

    if (settings.menu) {
        // A new menu is floating; sinking it gives the record its reference.
        tray->menu = sink_object(gtk_menu_new());
        for (const MenuEntry& entry : settings.menu->entries) {
            GtkWidget* item = gtk_menu_item_new_with_label(entry.data->text.c_str());
            gtk_widget_set_sensitive(item, entry.data->enabled);
            // The id is duplicated so that it lives with the item, and g_free releases it when the
            // item goes.
            g_object_set_data_full(G_OBJECT(item), "quorvane-id", g_strdup(entry.data->id.c_str()),
                                   g_free);
            // Each item's activate handler points at this record, so the connection is kept in
            // signals and undone with the tray.
            tray->signals.push_back(
                connect_signal(item, "activate", G_CALLBACK(on_menu_item), tray.get()));
            gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu.get()), item);
            gtk_widget_show(item);
        }
    }

    // Press and release both go to on_tray_button, which reports each as a click with its state
    // and opens the menu on release.
    tray->signals.push_back(
        connect_signal(icon, "button-press-event", G_CALLBACK(on_tray_button), tray.get()));
    tray->signals.push_back(
        connect_signal(icon, "button-release-event", G_CALLBACK(on_tray_button), tray.get()));
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_status_icon_set_visible(icon, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    trays_.push_back(std::move(tray));
    return shell_success();
}

}  // namespace shell::gtk
