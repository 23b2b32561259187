#include <string>
#include <utility>
#include <variant>

#include "gtk_icon.hpp"
#include "gtk_runtime.hpp"
#include "shell/window_notice.hpp"
#include "shell/window_settings.hpp"

namespace shell::gtk {

namespace {

std::string start_address(const PageReference& url) {
    if (const auto* page = std::get_if<AppPage>(&url)) {
        std::string path = page->path;
        while (!path.empty() && path.front() == '/') {
            path.erase(path.begin());
        }
        return page_start_url + path;
    }
    return std::get<ExternalUrl>(url).url;
}

void apply_geometry(GtkWindow* window, const WindowSettings& settings) {
    gtk_window_set_default_size(window, static_cast<int>(settings.width),
                                static_cast<int>(settings.height));
    if (settings.x && settings.y) {
        gtk_window_move(window, static_cast<int>(*settings.x), static_cast<int>(*settings.y));
    } else if (settings.center) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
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

}  // namespace

ShellStatus GtkRuntime::create_window(const WindowSettings& settings) {
    auto record = std::make_unique<WindowRecord>();
    record->id = next_window_id_++;
    record->label = settings.label;
    record->focusable = settings.focusable;

    GObjectRef<GdkPixbuf> icon;
    if (window_icon()) {
        icon = pixbuf_from_icon(*window_icon());
        if (!icon) {
            return ShellError{"the window icon is not a valid RGBA image"};
        }
    }

    record->window = GObjectRef<GtkWidget>::sink(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* window = GTK_WINDOW(record->window.get());
    gtk_window_set_title(window, settings.title.c_str());
    apply_geometry(window, settings);
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_decorated(window, settings.decorations);
    gtk_window_set_deletable(window, settings.closable);
    gtk_window_set_skip_taskbar_hint(window, settings.skipTaskbar);
    gtk_window_set_keep_above(window, settings.alwaysOnTop);
    gtk_window_set_keep_below(window, settings.alwaysOnBottom);
    gtk_window_set_accept_focus(window, settings.focusable);
    if (icon) {
        gtk_window_set_icon(window, icon.get());
    }

    record->content =
        GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    prepare_content(*record);

    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                "user-content-manager", record->content.get(), nullptr));
    record->webview = WEBKIT_WEB_VIEW(view);
    WebKitSettings* view_settings = webkit_web_view_get_settings(record->webview);
    webkit_settings_set_enable_javascript(view_settings, !settings.javascriptDisabled);
    webkit_settings_set_enable_developer_extras(view_settings, settings.devtools.value_or(false));
    if (settings.userAgent) {
        webkit_settings_set_user_agent(view_settings, settings.userAgent->c_str());
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    record->view_state =
        std::make_shared<WebViewState>(WebViewState{record->webview, record->label});

    WindowRecord* raw = record.get();
    record->delete_signal = SignalConnection(
        window, g_signal_connect(window, "delete-event",
                                 G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                                     auto* target = static_cast<WindowRecord*>(data);
                                     auto* self = static_cast<GtkRuntime*>(g_object_get_data(
                                         G_OBJECT(target->window.get()), "quorvane-runtime"));
                                     return self->on_close_request(*target);
                                 }),
                                 raw));
    record->destroy_signal = SignalConnection(
        window,
        g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                             auto* self = static_cast<GtkRuntime*>(
                                 g_object_get_data(G_OBJECT(widget), "quorvane-runtime"));
                             self->on_window_destroyed(GPOINTER_TO_UINT(data));
                         }),
                         GUINT_TO_POINTER(record->id)));
    record->configure_signal = SignalConnection(
        window,
        g_signal_connect(
            window, "configure-event",
            G_CALLBACK(+[](GtkWidget* widget, GdkEventConfigure* event, gpointer data) -> gboolean {
                auto* target = static_cast<WindowRecord*>(data);
                auto* self = static_cast<GtkRuntime*>(
                    g_object_get_data(G_OBJECT(widget), "quorvane-runtime"));
                if (event->x != target->last_x || event->y != target->last_y) {
                    target->last_x = event->x;
                    target->last_y = event->y;
                    WindowNotice moved;
                    moved.kind = WindowNoticeKind::moved;
                    moved.x = event->x;
                    moved.y = event->y;
                    self->on_window_notice(*target, std::move(moved));
                }
                if (event->width != target->last_width || event->height != target->last_height) {
                    target->last_width = event->width;
                    target->last_height = event->height;
                    WindowNotice resized;
                    resized.kind = WindowNoticeKind::resized;
                    resized.width = static_cast<std::uint32_t>(event->width);
                    resized.height = static_cast<std::uint32_t>(event->height);
                    self->on_window_notice(*target, std::move(resized));
                }
                return FALSE;
            }),
            raw));
    auto on_focus = +[](GtkWidget* widget, GdkEventFocus* event, gpointer data) -> gboolean {
        auto* self =
            static_cast<GtkRuntime*>(g_object_get_data(G_OBJECT(widget), "quorvane-runtime"));
        WindowNotice focus;
        focus.kind = WindowNoticeKind::focus_changed;
        focus.focused = event->in != 0;
        self->on_window_notice(*static_cast<WindowRecord*>(data), std::move(focus));
        return FALSE;
    };
    record->focus_in_signal = SignalConnection(
        window, g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), raw));
    record->focus_out_signal = SignalConnection(
        window, g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), raw));
    g_object_set_data(G_OBJECT(window), "quorvane-runtime", this);

    webkit_web_view_load_uri(record->webview, start_address(settings.url).c_str());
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
        gtk_widget_show(view);
    }
    windows_.emplace(record->id, std::move(record));
    return shell_success();
}

gboolean GtkRuntime::on_close_request(WindowRecord& record) {
    gboolean keep = TRUE;
    guarded([&] {
        const ShellWindow window(ShellHandle{shared_from_this()}, record.id, record.label,
                                 WebViewHandle{record.label, record.label, record.view_state});
        WindowNotice notice;
        notice.kind = WindowNoticeKind::close_requested;
        notice.close_canceller = CloseCanceller::listening();
        keep = deliver_window_notice(window, std::move(notice)) ? TRUE : FALSE;
    });
    return keep;
}

bool GtkRuntime::handle_own_notice(const ShellWindow& window, const WindowNotice& notice) {
    if (notice.kind != WindowNoticeKind::close_requested ||
        !page_events_.has_listener(close_requested_event, window.webview().webview_label)) {
        return false;
    }
    const std::string target = window.webview().webview_label;
    page_events_.emit(close_requested_event, nullptr, &target);
    return true;
}

void GtkRuntime::on_window_notice(WindowRecord& record, WindowNotice notice) {
    guarded([&] {
        const ShellWindow window(ShellHandle{shared_from_this()}, record.id, record.label,
                                 WebViewHandle{record.label, record.label, record.view_state});
        deliver_window_notice(window, std::move(notice));
    });
}

void GtkRuntime::on_window_destroyed(std::uint32_t id) {
    auto found = windows_.find(id);
    if (found == windows_.end()) {
        return;
    }
    WindowNotice destroyed;
    destroyed.kind = WindowNoticeKind::destroyed;
    on_window_notice(*found->second, std::move(destroyed));
    std::unique_ptr<WindowRecord> record = std::move(found->second);
    windows_.erase(found);
    record->view_state->view = nullptr;
    record->delete_signal.disconnect();
    record->destroy_signal.disconnect();
    record->message_signal.disconnect();
    record->configure_signal.disconnect();
    record->focus_in_signal.disconnect();
    record->focus_out_signal.disconnect();
    // The widget is being destroyed by GTK: drop our reference once that is over.
    g_idle_add(
        [](gpointer data) -> gboolean {
            delete static_cast<WindowRecord*>(data);
            return G_SOURCE_REMOVE;
        },
        record.release());
    if (windows_.empty()) {
        end_loop(0);
    }
}

}  // namespace shell::gtk
