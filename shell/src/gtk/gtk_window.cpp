/*
 * Builds and runs the application's windows. create_window_impl makes a toplevel from the
 * settings, a user content manager prepared by prepare_content, and a web view in the runtime's
 * shared web context. It then locks the view to the application's pages, loads the start address,
 * shows the window as configured and stores the record under a fresh id. GTK signals reach the
 * runtime through the record pointer: close, move, resize and focus become window notices. On
 * destroy the record is removed, freed on idle, and the loop ends once no window is left.
 */
#include <string>
#include <utility>
#include <variant>

#include "gtk_icon.hpp"
#include "gtk_navigation.hpp"
#include "gtk_runtime.hpp"
#include "shell/window_notice.hpp"
#include "shell/window_settings.hpp"

namespace shell::gtk {

namespace {

// Width and height set only the default size. A position needs both x and y; when either is
// missing, center is used if it is set.
void apply_geometry(GtkWindow* window, const WindowSettings& settings) {
    gtk_window_set_default_size(window, static_cast<int>(settings.width),
                                static_cast<int>(settings.height));
    if (settings.x && settings.y) {
        gtk_window_move(window, static_cast<int>(*settings.x), static_cast<int>(*settings.y));
    } else if (settings.center) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    // The hint fields are read only where the mask bit is set. Within a set pair, a missing bound
    // becomes 0 for a minimum or G_MAXSHORT for a maximum, so a minWidth of 300 with no minHeight
    // gives a minimum of 300 by 0.
    GdkGeometry hints{};
    int mask = 0;
    if (settings.minWidth || settings.minHeight) {
        hints.min_width = static_cast<int>(settings.minWidth.value_or(0));
        hints.min_height = static_cast<int>(settings.minHeight.value_or(0));
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (settings.maxWidth || settings.maxHeight) {
        hints.max_width = static_cast<int>(settings.maxWidth.value_or(G_MAXSHORT));
        hints.max_height = static_cast<int>(settings.maxHeight.value_or(G_MAXSHORT));
        mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask != 0) {
        gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
    }
}

// on_close_request decides: TRUE keeps the window open, and FALSE lets GTK destroy it.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    return record->runtime->on_close_request(*record);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    // Only the id is passed on, because on_window_destroyed looks the record up again and removes
    // it from windows_.
    record->runtime->on_window_destroyed(record->id);
}

// Configure events arrive even when nothing changed, so comparing with the last values sends a
// moved or a resized notice only for a real change, each on its own. Because the last values start
// at zero, a first event at 0,0 with an 800 by 600 size sends only a resized notice.
gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    if (event->x != record->last_x || event->y != record->last_y) {
        record->last_x = event->x;
        record->last_y = event->y;
        WindowNotice moved;
        moved.kind = WindowNoticeKind::moved;
        moved.x = event->x;
        moved.y = event->y;
        record->runtime->on_window_notice(*record, std::move(moved));
    }
    if (event->width != record->last_width || event->height != record->last_height) {
        record->last_width = event->width;
        record->last_height = event->height;
        WindowNotice resized;
        resized.kind = WindowNoticeKind::resized;
        resized.width = static_cast<std::uint32_t>(event->width);
        resized.height = static_cast<std::uint32_t>(event->height);
        record->runtime->on_window_notice(*record, std::move(resized));
    }
    // FALSE lets GTK go on handling the event.
    return FALSE;
}

gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    WindowNotice focus;
    focus.kind = WindowNoticeKind::focus_changed;
    // One handler serves focus-in and focus-out; the in field tells which one arrived.
    focus.focused = event->in != 0;
    record->runtime->on_window_notice(*record, std::move(focus));
    return FALSE;
}

// The toplevel as the settings describe it, not yet shown.
GObjectRef<GtkWidget> make_window(const WindowSettings& settings, GdkPixbuf* icon) {
    // GTK keeps its own reference to a new toplevel; sink_object adds one that the record holds
    // until it is deleted.
    auto widget = sink_object(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* window = GTK_WINDOW(widget.get());
    gtk_window_set_title(window, settings.title.c_str());
    apply_geometry(window, settings);
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_decorated(window, settings.decorations);
    gtk_window_set_deletable(window, settings.closable);
    gtk_window_set_skip_taskbar_hint(window, settings.skipTaskbar);
    gtk_window_set_keep_above(window, settings.alwaysOnTop);
    gtk_window_set_keep_below(window, settings.alwaysOnBottom);
    gtk_window_set_accept_focus(window, settings.focusable);
    if (icon != nullptr) {
        gtk_window_set_icon(window, icon);
    }
    return widget;
}

WebKitWebView* make_web_view(WebKitWebContext* context, WebKitUserContentManager* content,
                             const WindowSettings& settings) {
    // The web context and the content manager are construction properties, so they are given here
    // and cannot be set later.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, nullptr));
    WebKitSettings* view_settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(view_settings, !settings.javascriptDisabled);
    // Developer tools stay off unless settings.devtools is set to true.
    webkit_settings_set_enable_developer_extras(view_settings, settings.devtools.value_or(false));
    if (settings.userAgent) {
        webkit_settings_set_user_agent(view_settings, settings.userAgent->c_str());
    }
    return view;
}

void connect_window_signals(WindowRecord& record) {
    GtkWidget* window = record.window.get();
    // Every handler receives the record's address, which stays valid after the unique_ptr moves
    // into windows_.
    record.signals.push_back(
        connect_signal(window, "delete-event", G_CALLBACK(on_delete), &record));
    record.signals.push_back(connect_signal(window, "destroy", G_CALLBACK(on_destroy), &record));
    record.signals.push_back(
        connect_signal(window, "configure-event", G_CALLBACK(on_configure), &record));
    record.signals.push_back(
        connect_signal(window, "focus-in-event", G_CALLBACK(on_focus), &record));
    record.signals.push_back(
        connect_signal(window, "focus-out-event", G_CALLBACK(on_focus), &record));
}

void show_as_configured(WindowRecord& record, const WindowSettings& settings) {
    GtkWindow* window = GTK_WINDOW(record.window.get());
    // Maximise and fullscreen are requested before showing, so the window maps in that state.
    if (settings.maximized) {
        gtk_window_maximize(window);
    }
    if (settings.fullscreen) {
        gtk_window_fullscreen(window);
    }
    if (settings.visible) {
        gtk_widget_show_all(GTK_WIDGET(window));
        if (settings.focus) {
            gtk_window_present(window);
        }
    } else {
        // A window that starts hidden still shows its web view, so a later show of only the window
        // brings up the page with it.
        gtk_widget_show(GTK_WIDGET(record.webview));
    }
}

}  // namespace

ShellStatus GtkRuntime::create_window_impl(const WindowSettings& settings) {
    GObjectRef<GdkPixbuf> icon;
    // An icon that cannot be turned into a pixbuf fails the window before anything is built.
    if (window_icon()) {
        icon = pixbuf_from_icon(*window_icon());
        if (!icon) {
            return ShellError{"the window icon is not a valid RGBA image"};
        }
    }

    auto record = std::make_unique<WindowRecord>();
    record->runtime = this;
    // Ids start at 1 and only grow, so the id of a destroyed window is never handed out again.
    record->id = next_window_id_++;
    record->label = settings.label;
    record->window = make_window(settings, icon.get());
    record->content = adopt_object(webkit_user_content_manager_new());
    // The content manager is prepared before the web view is built on it.
    prepare_content(*record);
    record->webview = make_web_view(web_context_.get(), record->content.get(), settings);
    gtk_container_add(GTK_CONTAINER(record->window.get()), GTK_WIDGET(record->webview));
    record->view_state =
        std::make_shared<PlatformWebView>(PlatformWebView{record->webview, record->label});
    connect_window_signals(*record);

    // The policy handler is connected before the first load, so the start address is checked as
    // well.
    keep_to_own_pages(record->webview, context());
    webkit_web_view_load_uri(record->webview, window_start_url(settings, context()).c_str());
    show_as_configured(*record, settings);
    windows_.emplace(record->id, std::move(record));
    return shell_success();
}

gboolean GtkRuntime::on_close_request(WindowRecord& record) {
    // keep starts as TRUE, so the window stays open unless the delivery completes and returns
    // false.
    gboolean keep = TRUE;
    guarded([&] {
        const ShellWindow window = shell_window(record);
        WindowNotice notice;
        notice.kind = WindowNoticeKind::close_requested;
        notice.close_canceller = CloseCanceller::listening();
        // A true result keeps the window; false lets GTK go on and destroy it.
        keep = deliver_window_notice(window, std::move(notice)) ? TRUE : FALSE;
    });
    return keep;
}

void GtkRuntime::on_window_notice(WindowRecord& record, WindowNotice notice) {
    guarded([&] { deliver_window_notice(shell_window(record), std::move(notice)); });
}

void GtkRuntime::on_window_destroyed(std::uint32_t id) {
    // A destroy for an id that is already gone does nothing.
    auto found = windows_.find(id);
    if (found == windows_.end()) {
        return;
    }
    WindowNotice destroyed;
    destroyed.kind = WindowNoticeKind::destroyed;
    // The destroyed notice goes out while the record is still in windows_.
    on_window_notice(*found->second, std::move(destroyed));
    std::unique_ptr<WindowRecord> record = std::move(found->second);
    windows_.erase(found);
    // Cleared before the record is freed, so holders of view_state stop reaching the widget.
    record->view_state->view = nullptr;
    // Disconnected now, so no further signal from the dying widget reaches the record.
    record->signals.clear();
    // The widget is being destroyed by GTK: drop our reference once that is over.
    g_idle_add(
        [](gpointer data) -> gboolean {
            // Deleting the record drops its window reference and its content manager once GTK's
            // destroy has finished.
            delete static_cast<WindowRecord*>(data);
            return G_SOURCE_REMOVE;
        },
        record.release());
    // When the last window is destroyed, the loop stops with exit code 0.
    if (windows_.empty()) {
        end_loop(0);
    }
}

}  // namespace shell::gtk
