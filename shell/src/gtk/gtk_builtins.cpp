// The built-in command groups as far as this backend carries them out: the queries of the
// application, its windows, their web views and paths. Everything else is not taken.
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "gtk_builtins.hpp"
#include "gtk_runtime.hpp"
#include "shell/app_context.hpp"
#include "shell/reply.hpp"

namespace shell::gtk {

namespace {

using nlohmann::json;

// The request is released before replying, so its reply channel is moved out first. Without a
// responder the answer is silently dropped. Invalid UTF-8 in strings is replaced during dump
// instead of throwing.
void answer(CommandRequest&& request, json value) {
    ReplyChannel channel = std::move(request.reply_channel);
    release_request(std::move(request));
    // The reply's text is the JSON of the value; the page parses it back.
    if (channel.responder) {
        channel.responder->respond(ReplyKind::resolve,
                                   value.dump(-1, ' ', false, json::error_handler_t::replace));
    }
}

// Follows the same order as answer: take the channel, release the request, then refuse with the
// text.
void refuse(CommandRequest&& request, std::string_view text) {
    ReplyChannel channel = std::move(request.reply_channel);
    release_request(std::move(request));
    refuse_request(std::move(channel), text);
}

// A missing argument, a non-string value or non-object arguments all give an empty string, which
// callers treat as absent.
std::string text_argument(const CommandRequest& request, const char* name) {
    if (const auto* args = std::get_if<json>(&request.arguments)) {
        auto found = args->find(name);
        if (found != args->end() && found->is_string()) {
            return found->get<std::string>();
        }
    }
    return {};
}

// Only non-negative integers up to UINT32_MAX qualify. For example, 7 gives 7, while -1, 7.5 and
// 4294967296 all give nothing.
std::optional<std::uint32_t> id_argument(const CommandRequest& request, const char* name) {
    if (const auto* args = std::get_if<json>(&request.arguments)) {
        auto found = args->find(name);
        if (found != args->end() && found->is_number_unsigned() &&
            found->get<std::uint64_t>() <= UINT32_MAX) {
            return static_cast<std::uint32_t>(found->get<std::uint64_t>());
        }
    }
    return std::nullopt;
}

// An absent argument gives JSON null, so an emit without a payload delivers null.
json json_argument(const CommandRequest& request, const char* name) {
    if (const auto* args = std::get_if<json>(&request.arguments)) {
        auto found = args->find(name);
        if (found != args->end()) {
            return *found;
        }
    }
    return nullptr;
}

// An event target: a label, or {"kind": ..., "label": ...}; absent means every listener.
std::optional<std::string> target_label(const json& target) {
    // For example, "main" and {"kind":"Window","label":"main"} both give "main". Any other shape,
    // such as a number or an object without a string label, yields nothing and so reaches every
    // listener like an absent target.
    if (target.is_string()) {
        return target.get<std::string>();
    }
    if (target.is_object()) {
        auto label = target.find("label");
        if (label != target.end() && label->is_string()) {
            return label->get<std::string>();
        }
    }
    return std::nullopt;
}

// Routes a group and command to the handlers below. Each handler returns true once it has answered
// or refused the request. It returns false after releasing a request it does not take, without
// replying.
class GtkBuiltinCommands final : public BuiltinCommands {
  public:
    GtkBuiltinCommands(GtkRuntime& runtime, PageEvents& events)
        : runtime_(runtime), events_(events) {}

    // The window and webview groups share one handler, since each window has a single web view
    // under its own label.
    bool run(std::string_view group, std::string_view command, CommandRequest&& request) override {
        if (group == "app") {
            return run_app(command, std::move(request));
        }
        if (group == "window" || group == "webview") {
            return run_window(command, std::move(request));
        }
        if (group == "path") {
            return run_path(command, std::move(request));
        }
        if (group == "event") {
            return run_event(command, std::move(request));
        }
        release_request(std::move(request));
        return false;
    }

  private:
    bool run_app(std::string_view command, CommandRequest&& request) {
        const AppContext& context = runtime_.context();
        // Built once on first call. Each query reads the context passed in rather than a captured
        // one, so the shared table stays correct for any runtime.
        static const std::map<std::string_view, std::function<json(const AppContext&)>> queries = {
            {"name", [](const AppContext& c) { return json(c.identity.name); }},
            {"version", [](const AppContext& c) { return json(c.settings.version.value_or("")); }},
            {"identifier", [](const AppContext& c) { return json(c.settings.identifier); }},
            {"shell_version", [](const AppContext&) { return json("0.1.0"); }},
            {"bundle_type", [](const AppContext&) { return json(nullptr); }},
            {"supports_multiple_windows", [](const AppContext&) { return json(true); }},
        };
        // An unknown app command is released unanswered and reported as not taken.
        auto found = queries.find(command);
        if (found == queries.end()) {
            release_request(std::move(request));
            return false;
        }
        answer(std::move(request), found->second(context));
        return true;
    }

    bool run_window(std::string_view command, CommandRequest&& request) {
        // Both listing commands give the same labels, in the order runtime_.windows() yields them.
        if (command == "get_all_windows" || command == "get_all_webviews") {
            json labels = json::array();
            for (const WindowRecord* record : runtime_.windows()) {
                labels.push_back(record->label);
            }
            answer(std::move(request), labels);
            return true;
        }
        // With no label argument, the window that sent the request is queried.
        std::string label = text_argument(request, "label");
        if (label.empty()) {
            label = request.source_webview.window_label;
        }
        const WindowRecord* record = nullptr;
        for (const WindowRecord* candidate : runtime_.windows()) {
            if (candidate->label == label) {
                record = candidate;
            }
        }
        // The command is checked before the window. An unknown command is not taken even when no
        // window matches; only a known command on a missing window is refused with "window not
        // found".
        auto query = window_query(command);
        if (!query) {
            release_request(std::move(request));
            return false;
        }
        if (record == nullptr) {
            refuse(std::move(request), "window not found");
            return true;
        }
        answer(std::move(request), query(*record));
        return true;
    }

    // Builds the command table once, with the helper lambdas copied into each entry. An unknown
    // command gives an empty function.
    static std::function<json(const WindowRecord&)> window_query(std::string_view command) {
        auto window = [](const WindowRecord& r) { return GTK_WINDOW(r.window.get()); };
        // Before the window is realized the state reads as no flags, so the maximised, minimised,
        // fullscreen and on-top queries all answer false.
        auto state = [](const WindowRecord& r) {
            GdkWindow* surface = gtk_widget_get_window(r.window.get());
            return surface != nullptr ? gdk_window_get_state(surface) : GdkWindowState{};
        };
        auto scale = [](const WindowRecord& r) {
            return gtk_widget_get_scale_factor(r.window.get());
        };
        // These answers match facts_of: is_maximizable follows resizability, is_minimizable is
        // always true, and sizes and positions are multiplied by the scale factor.
        static const std::map<std::string_view, std::function<json(const WindowRecord&)>> all = {
            {"title", [=](const WindowRecord& r) { return json(gtk_window_get_title(window(r))); }},
            {"is_visible",
             [](const WindowRecord& r) {
                 return json(gtk_widget_get_visible(r.window.get()) != 0);
             }},
            {"is_focused",
             [=](const WindowRecord& r) { return json(gtk_window_is_active(window(r)) != 0); }},
            {"is_decorated",
             [=](const WindowRecord& r) { return json(gtk_window_get_decorated(window(r)) != 0); }},
            {"is_resizable",
             [=](const WindowRecord& r) { return json(gtk_window_get_resizable(window(r)) != 0); }},
            {"is_closable",
             [=](const WindowRecord& r) { return json(gtk_window_get_deletable(window(r)) != 0); }},
            {"is_maximizable",
             [=](const WindowRecord& r) { return json(gtk_window_get_resizable(window(r)) != 0); }},
            {"is_minimizable", [](const WindowRecord&) { return json(true); }},
            {"is_enabled",
             [](const WindowRecord& r) {
                 return json(gtk_widget_get_sensitive(r.window.get()) != 0);
             }},
            {"is_maximized",
             [=](const WindowRecord& r) {
                 return json((state(r) & GDK_WINDOW_STATE_MAXIMIZED) != 0);
             }},
            {"is_minimized",
             [=](const WindowRecord& r) {
                 return json((state(r) & GDK_WINDOW_STATE_ICONIFIED) != 0);
             }},
            {"is_fullscreen",
             [=](const WindowRecord& r) {
                 return json((state(r) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
             }},
            {"is_always_on_top",
             [=](const WindowRecord& r) { return json((state(r) & GDK_WINDOW_STATE_ABOVE) != 0); }},
            {"scale_factor", [=](const WindowRecord& r) { return json(double(scale(r))); }},
            {"inner_size",
             [=](const WindowRecord& r) {
                 // For example, a 400-wide allocation at scale 2 reports width 800.
                 const int s = scale(r);
                 return json{{"width", gtk_widget_get_allocated_width(r.window.get()) * s},
                             {"height", gtk_widget_get_allocated_height(r.window.get()) * s}};
             }},
            {"webview_size",
             [=](const WindowRecord& r) {
                 const int s = scale(r);
                 return json{
                     {"width", gtk_widget_get_allocated_width(GTK_WIDGET(r.webview)) * s},
                     {"height", gtk_widget_get_allocated_height(GTK_WIDGET(r.webview)) * s}};
             }},
            {"outer_size",
             [=](const WindowRecord& r) {
                 // An unrealized window has no frame, so the zeroed rectangle reports 0×0.
                 GdkRectangle frame{};
                 if (GdkWindow* surface = gtk_widget_get_window(r.window.get())) {
                     gdk_window_get_frame_extents(surface, &frame);
                 }
                 const int s = scale(r);
                 return json{{"width", frame.width * s}, {"height", frame.height * s}};
             }},
            {"inner_position",
             [=](const WindowRecord& r) {
                 // This is the client area's origin on screen; both coordinates stay 0 until the
                 // window is realized.
                 int x = 0;
                 int y = 0;
                 if (GdkWindow* surface = gtk_widget_get_window(r.window.get())) {
                     gdk_window_get_origin(surface, &x, &y);
                 }
                 const int s = scale(r);
                 return json{{"x", x * s}, {"y", y * s}};
             }},
            {"webview_position",
             [](const WindowRecord&) {
                 // The web view fills its window, so its position inside it is always the origin.
                 return json{{"x", 0}, {"y", 0}};
             }},
            {"outer_position",
             [=](const WindowRecord& r) {
                 GdkRectangle frame{};
                 if (GdkWindow* surface = gtk_widget_get_window(r.window.get())) {
                     gdk_window_get_frame_extents(surface, &frame);
                 }
                 const int s = scale(r);
                 return json{{"x", frame.x * s}, {"y", frame.y * s}};
             }},
        };
        auto found = all.find(command);
        return found == all.end() ? nullptr : found->second;
    }

    bool run_event(std::string_view command, CommandRequest&& request) {
        // The event name is read once for all commands. An empty name is refused by listen and
        // emit. For unlisten it matches no listener.
        const std::string event = text_argument(request, "event");
        if (command == "listen") {
            auto handler = id_argument(request, "handler");
            if (event.empty() || !handler) {
                refuse(std::move(request), "invalid args for command listen");
                return true;
            }
            const WebViewHandle& source = request.source_webview;
            // The source's backend pointer is taken as this backend's WebViewState, and the
            // listener keeps it only weakly.
            auto view = std::static_pointer_cast<WebViewState>(source.backend);
            // The answer is the new listener's id, which the page later passes back as eventId to
            // unlisten.
            answer(std::move(request), events_.listen(event, source.webview_label, view, *handler));
            return true;
        }
        if (command == "unlisten") {
            auto event_id = id_argument(request, "eventId");
            if (!event_id) {
                refuse(std::move(request), "invalid args for command unlisten");
                return true;
            }
            // The answer is null even when nothing matched, so unlistening twice raises no error.
            events_.unlisten(event, *event_id);
            answer(std::move(request), nullptr);
            return true;
        }
        if (command == "emit" || command == "emit_to") {
            if (event.empty()) {
                refuse(std::move(request), "invalid args for command " + std::string(command));
                return true;
            }
            const json payload = json_argument(request, "payload");
            std::optional<std::string> target;
            // An emit_to whose target is unusable reaches every listener of the event, the same as
            // emit.
            if (command == "emit_to") {
                target = target_label(json_argument(request, "target"));
            }
            // A null target pointer means no filter by web-view label.
            events_.emit(event, payload, target ? &*target : nullptr);
            answer(std::move(request), nullptr);
            return true;
        }
        release_request(std::move(request));
        return false;
    }

    bool run_path(std::string_view command, CommandRequest&& request) {
        namespace fs = std::filesystem;
        // A missing path argument gives an empty path. basename, dirname and normalize then answer
        // "", and is_absolute answers false.
        const fs::path path(text_argument(request, "path"));
        json result;
        if (command == "basename") {
            result = path.filename().string();
        } else if (command == "dirname") {
            result = path.parent_path().string();
        } else if (command == "extname") {
            const std::string extension = path.extension().string();
            // The leading dot is dropped. For example, "a/b.tar.gz" gives "gz", and a path with no
            // extension gives "".
            result = extension.empty() ? extension : extension.substr(1);
        } else if (command == "is_absolute") {
            result = path.is_absolute();
        } else if (command == "normalize") {
            // Purely lexical: "a/./b/../c" gives "a/c" without touching the filesystem.
            result = path.lexically_normal().string();
        } else if (command == "join") {
            fs::path joined;
            if (const auto* args = std::get_if<json>(&request.arguments)) {
                auto paths = args->find("paths");
                if (paths != args->end() && paths->is_array()) {
                    for (const json& part : *paths) {
                        if (part.is_string()) {
                            // Non-string parts are skipped. An absolute part replaces what came
                            // before, as operator/= does, so ["a", "/b", "c"] gives "/b/c".
                            joined /= part.get<std::string>();
                        }
                    }
                }
            }
            // An empty or missing list normalizes to "".
            result = joined.lexically_normal().string();
        } else {
            release_request(std::move(request));
            return false;
        }
        answer(std::move(request), std::move(result));
        return true;
    }

    GtkRuntime& runtime_;
    PageEvents& events_;
};

}  // namespace

// Ids start at 1 and rise by one per registration. The same event may be listened to many times,
// each registration with its own id.
std::uint32_t PageEvents::listen(std::string event, std::string webview_label,
                                 std::weak_ptr<WebViewState> view, std::uint32_t handler) {
    const std::uint32_t id = next_id_++;
    listeners_.push_back(
        {id, std::move(event), std::move(webview_label), std::move(view), handler});
    return id;
}

void PageEvents::unlisten(std::string_view event, std::uint32_t event_id) {
    // Both id and event must match, so an id registered under another event name is left in place.
    std::erase_if(listeners_, [&](const Listener& listener) {
        return listener.id == event_id && listener.event == event;
    });
}

bool PageEvents::has_listener(std::string_view event, std::string_view webview_label) const {
    for (const Listener& listener : listeners_) {
        // A listener whose web view is gone or cleared does not count, though it stays in the
        // list.
        auto view = listener.view.lock();
        if (listener.event == event && listener.webview_label == webview_label && view &&
            view->view != nullptr) {
            return true;
        }
    }
    return false;
}

std::size_t PageEvents::emit(std::string_view event, const json& payload,
                             const std::string* target) {
    std::size_t called = 0;
    for (const Listener& listener : listeners_) {
        // A target filters by web-view label; without one, every listener of the event is
        // considered.
        if (listener.event != event || (target != nullptr && listener.webview_label != *target)) {
            continue;
        }
        auto view = listener.view.lock();
        // Listeners of closed pages are skipped and not counted, but they are not removed.
        if (!view || view->view == nullptr) {
            continue;
        }
        // The page's callback receives the event name, the listener's id and the payload.
        const json delivered{{"event", listener.event}, {"id", listener.id}, {"payload", payload}};
        // Only numbers and an escaped JSON text go into the script.
        const std::string script =
            "window.__QUORVANE__.core.runCallback(" + std::to_string(listener.handler) +
            ", JSON.parse(" +
            json_string(delivered.dump(-1, ' ', false, json::error_handler_t::replace)) + "));";
        // Runs without a completion callback, so `called` counts scripts sent, not handlers that
        // actually ran.
        webkit_web_view_evaluate_javascript(view->view, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
        ++called;
    }
    return called;
}

// The returned object keeps references to runtime and events, so both must outlive it.
std::unique_ptr<BuiltinCommands> make_builtin_commands(GtkRuntime& runtime, PageEvents& events) {
    return std::make_unique<GtkBuiltinCommands>(runtime, events);
}

}  // namespace shell::gtk
