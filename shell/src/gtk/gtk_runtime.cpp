/*
 * Runs the shell on the GLib main loop. create initialises GTK, makes the loop and an ephemeral
 * WebKit context, and routes the page scheme to on_page_request. run_loop_impl then attaches a
 * custom GSource that becomes ready whenever the runtime's event queue has work, and it runs one
 * event per dispatch through guarded. The base class receives wake_main_loop so that queued work
 * can wake a blocked loop. Show, hide and focus requests are applied to the GTK widgets here, and
 * release_impl hides trays and windows and then flushes the display.
 */
#include "gtk_runtime.hpp"

#include <gdk/gdkx.h>

#include <utility>

#include "bridge_key.hpp"
#include "build_shell_on.hpp"
#include "shell/app_context.hpp"
#include "shell/event_loop.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/shell_app.hpp"
#include "sysapi/secure_random.hpp"

namespace shell::gtk {

namespace {

// Waking the default context makes a blocked loop run prepare again, so new queue entries are
// seen; it always returns true.
bool wake_main_loop() {
    g_main_context_wakeup(g_main_context_default());
    return true;
}

}  // namespace

// GSource comes first so GLib's GSource pointer can be cast to this type; g_source_new allocates
// sizeof(QueueSource) to make room for the runtime field.
struct QueueSource {
    GSource base;
    GtkRuntime* runtime;

    static gboolean prepare(GSource* source, gint* timeout) {
        *timeout = -1;
        return reinterpret_cast<QueueSource*>(source)->runtime->queue().has_pending();
    }
    static gboolean check(GSource* source) {
        return reinterpret_cast<QueueSource*>(source)->runtime->queue().has_pending();
    }
    // Takes at most one event per dispatch and stays attached; when more are pending, the next
    // iteration's prepare finds them.
    static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
        reinterpret_cast<QueueSource*>(source)->runtime->drain_queue();
        return G_SOURCE_CONTINUE;
    }
};

namespace {

// Only prepare, check and dispatch are set; the runtime pointer is not owned by the source, so
// there is no finalize.
GSourceFuncs queue_source_funcs = {
    &QueueSource::prepare, &QueueSource::check, &QueueSource::dispatch, nullptr, nullptr, nullptr};

}  // namespace

// The bridge key is drawn from the system's secure random source each time a runtime is built.
GtkRuntime::GtkRuntime(ShellBuilder&& builder, AppContext&& context)
    : BackendRuntime(std::move(builder), std::move(context),
                     make_bridge_key(sysapi::fill_secure_random),
                     std::make_unique<ShellBuiltinPlatform<GtkRuntime>>(*this), &wake_main_loop) {}

GtkRuntime::~GtkRuntime() {
    // Trays and windows go first, so their signal connections are undone while the runtime they
    // point at still exists; the queue source and the loop follow.
    trays_.clear();
    windows_.clear();
    queue_source_.reset();
    loop_.reset();
}

ShellResult<std::shared_ptr<GtkRuntime>> GtkRuntime::create(ShellBuilder&& builder,
                                                            AppContext&& context) {
    // gtk_init_check returns false instead of exiting when no display can be opened, so the
    // failure reaches the caller as an error.
    if (!gtk_init_check(nullptr, nullptr)) {
        return ShellError{"cannot open the display (is DISPLAY set to a running X server?)"};
    }
    // Built with new because the constructor is private.
    std::shared_ptr<GtkRuntime> runtime(new GtkRuntime(std::move(builder), std::move(context)));
    runtime->loop_.reset(g_main_loop_new(nullptr, FALSE));
    // The program keeps no state between runs: no cookies, caches or storage on disk.
    runtime->web_context_ = adopt_object(webkit_web_context_new_ephemeral());
    // The handler gets the raw runtime pointer and no destroy notifier, and it runs
    // on_page_request inside guarded.
    webkit_web_context_register_uri_scheme(
        runtime->web_context_.get(), page_scheme,
        [](WebKitURISchemeRequest* request, gpointer data) {
            auto* self = static_cast<GtkRuntime*>(data);
            self->guarded([&] { self->on_page_request(request); });
        },
        runtime.get(), nullptr);
    return runtime;
}

void GtkRuntime::drain_queue() {
    // One event at a time; when take returns nothing, this does nothing.
    if (auto event = queue().take()) {
        guarded(*event);
    }
}

void GtkRuntime::run_loop_impl() {
    // The source is made only when the loop starts, so events queued earlier are handled once the
    // loop runs.
    queue_source_.reset(g_source_new(&queue_source_funcs, sizeof(QueueSource)));
    reinterpret_cast<QueueSource*>(queue_source_.get())->runtime = this;
    g_source_attach(queue_source_.get(), nullptr);

    g_main_loop_run(loop_.get());
}

void GtkRuntime::stop_loop_impl(std::int32_t) {
    g_main_loop_quit(loop_.get());
}

ShellStatus GtkRuntime::apply_window_request_impl(const WindowRequest& request) {
    WindowRecord* record = window_by_id(request.window_id);
    if (record == nullptr) {
        return ShellError{"no window with id " + std::to_string(request.window_id)};
    }
    GtkWidget* widget = record->window.get();
    GtkWindow* window = GTK_WINDOW(widget);
    switch (request.operation) {
        case WindowOperation::show:
            // Showing a window that is already visible does nothing. A hidden window is first
            // moved back to its saved frame position.
            if (!gtk_widget_get_visible(widget)) {
                if (record->hidden_position) {
                    gtk_window_move(window, record->hidden_position->first,
                                    record->hidden_position->second);
                }
                gtk_widget_show(widget);
            }
            break;
        case WindowOperation::hide: {
            GdkWindow* surface = gtk_widget_get_window(widget);
            // A maximised or fullscreen window's place comes from its state, so its position is
            // not saved; a later show reuses the previously saved position, if any.
            const bool placed_by_state =
                surface != nullptr &&
                (gdk_window_get_state(surface) &
                 (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
            if (gtk_widget_get_visible(widget) && !placed_by_state) {
                int x = 0;
                int y = 0;
                gtk_window_get_position(window, &x, &y);
                record->hidden_position = std::make_pair(x, y);
            }
            gtk_widget_hide(widget);
            break;
        }
        case WindowOperation::set_focus: {
            GdkWindow* surface = gtk_widget_get_window(widget);
            const bool minimised = surface != nullptr && (gdk_window_get_state(surface) &
                                                          GDK_WINDOW_STATE_ICONIFIED) != 0;
            // Focus is asked for only when the window is visible, not minimised and not already
            // active; otherwise the request still succeeds.
            if (gtk_widget_get_visible(widget) && !minimised && !gtk_window_is_active(window)) {
                // A fresh server time lets the window manager hand the focus over.
                const guint32 now = GDK_IS_X11_WINDOW(surface) ? gdk_x11_get_server_time(surface)
                                                               : GDK_CURRENT_TIME;
                gtk_window_present_with_time(window, now);
            }
            break;
        }
    }
    return shell_success();
}

void GtkRuntime::release_impl() {
    // Connections are undone first, so no tray callback runs during teardown.
    for (auto& tray : trays_) {
        tray->signals.clear();
        if (tray->icon) {
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            gtk_status_icon_set_visible(tray->icon.get(), FALSE);
            G_GNUC_END_IGNORE_DEPRECATIONS
        }
    }
    trays_.clear();
    for (auto& [id, record] : windows_) {
        gtk_widget_hide(record->window.get());
    }
    // Syncing waits until the display has processed the hides before the caller goes on.
    if (GdkDisplay* display = gdk_display_get_default()) {
        gdk_display_sync(display);
    }
}

}  // namespace shell::gtk

namespace shell {

// The GTK backend's definition of the platform-neutral build_shell.
ShellResult<ShellApp> build_shell(ShellBuilder&& builder, AppContext&& context) {
    return build_shell_on<gtk::GtkRuntime>(std::move(builder), std::move(context));
}

}  // namespace shell
