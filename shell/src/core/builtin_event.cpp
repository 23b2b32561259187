// The event group: a page listens to events and emits them to every page or to one.
#include <optional>
#include <string>

#include "builtin_groups.hpp"
#include "builtin_request.hpp"

namespace shell {

namespace {

// An event target: a label, or {"kind": ..., "label": ...}; absent means every listener.
std::optional<std::string> target_label(const nlohmann::json& target) {
    // A bare string is the label itself; an object must carry a string label, and anything else,
    // null included, yields no target.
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

}  // namespace

bool run_event_command(PageEvents& events, std::string_view command, CommandRequest&& request) {
    // Read once for all commands; a missing or non-text event becomes empty, which listen, emit
    // and emit_to refuse, while unlisten does not check it.
    const std::string event = text_argument(request, "event");
    if (command == "listen") {
        // handler must be a whole number within 32 bits; the listener is tied to the asking web
        // view's label and backend object.
        auto handler = id_argument(request, "handler");
        if (event.empty() || !handler) {
            return refuse_taken_request(std::move(request), "invalid args for command listen");
        }
        const WebViewHandle& source = request.source_webview;
        const std::uint32_t id =
            events.listen(event, source.webview_label, source.backend, *handler);
        // The page is answered with the id events.listen returns, which it passes back as eventId
        // to unlisten.
        return answer_request(std::move(request), id);
    }
    if (command == "unlisten") {
        auto event_id = id_argument(request, "eventId");
        if (!event_id) {
            return refuse_taken_request(std::move(request), "invalid args for command unlisten");
        }
        events.unlisten(event, *event_id);
        return answer_request(std::move(request), nullptr);
    }
    if (command == "emit" || command == "emit_to") {
        if (event.empty()) {
            return refuse_taken_request(std::move(request),
                                        "invalid args for command " + std::string(command));
        }
        std::optional<std::string> target;
        if (command == "emit_to") {
            // An absent or unreadable target leaves target empty, so emit_to then reaches every
            // listener as emit does.
            target = target_label(json_argument(request, "target"));
        }
        events.emit(event, json_argument(request, "payload"), target ? &*target : nullptr);
        return answer_request(std::move(request), nullptr);
    }
    return decline_request(std::move(request));
}

}  // namespace shell
