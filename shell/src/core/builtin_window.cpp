// The window and webview groups' queries, answered from what the platform tells of a window.
// Changes to a window are not carried out.
#include <functional>
#include <map>

#include "builtin_groups.hpp"
#include "builtin_request.hpp"

namespace shell {

namespace {

using nlohmann::json;
using WindowQuery = std::function<json(const WindowFacts&)>;

// Built with named keys, so the page receives an object rather than an array of pairs.
json size_json(PhysicalSize size) {
    return json{{"width", size.width}, {"height", size.height}};
}

json position_json(PhysicalPosition position) {
    return json{{"x", position.x}, {"y", position.y}};
}

// Maps each query name to a reader of one WindowFacts field; sizes and positions become {width,
// height} and {x, y} objects. The map is built once, on the first call, and an unknown name gives
// null.
const WindowQuery* window_query(std::string_view command) {
    static const std::map<std::string_view, WindowQuery> all = {
        {"title", [](const WindowFacts& f) { return json(f.title); }},
        {"is_visible", [](const WindowFacts& f) { return json(f.visible); }},
        {"is_focused", [](const WindowFacts& f) { return json(f.focused); }},
        {"is_decorated", [](const WindowFacts& f) { return json(f.decorated); }},
        {"is_resizable", [](const WindowFacts& f) { return json(f.resizable); }},
        {"is_closable", [](const WindowFacts& f) { return json(f.closable); }},
        {"is_maximizable", [](const WindowFacts& f) { return json(f.maximizable); }},
        {"is_minimizable", [](const WindowFacts& f) { return json(f.minimizable); }},
        {"is_enabled", [](const WindowFacts& f) { return json(f.enabled); }},
        {"is_maximized", [](const WindowFacts& f) { return json(f.maximized); }},
        {"is_minimized", [](const WindowFacts& f) { return json(f.minimized); }},
        {"is_fullscreen", [](const WindowFacts& f) { return json(f.fullscreen); }},
        {"is_always_on_top", [](const WindowFacts& f) { return json(f.always_on_top); }},
        {"scale_factor", [](const WindowFacts& f) { return json(f.scale_factor); }},
        {"inner_size", [](const WindowFacts& f) { return size_json(f.inner_size); }},
        {"outer_size", [](const WindowFacts& f) { return size_json(f.outer_size); }},
        {"webview_size", [](const WindowFacts& f) { return size_json(f.webview_size); }},
        {"inner_position", [](const WindowFacts& f) { return position_json(f.inner_position); }},
        {"outer_position", [](const WindowFacts& f) { return position_json(f.outer_position); }},
        {"webview_position",
         [](const WindowFacts& f) { return position_json(f.webview_position); }},
    };
    auto found = all.find(command);
    // Points into the static map, so the pointer stays valid for the rest of the program.
    return found == all.end() ? nullptr : &found->second;
}

}  // namespace

bool run_window_command(const BuiltinPlatform& platform, std::string_view command,
                        CommandRequest&& request) {
    // Listing needs no window, so it is answered before any label is read; both names give the
    // labels of all windows.
    if (command == "get_all_windows" || command == "get_all_webviews") {
        return answer_request(std::move(request), platform.window_labels());
    }
    const WindowQuery* query = window_query(command);
    // A name outside the map is declined: the request is released unanswered and false is
    // returned.
    if (query == nullptr) {
        return decline_request(std::move(request));
    }
    // Without a label the query is about the asking page's own window.
    std::string label = text_argument(request, "label");
    // An empty label, whether absent or not a text, falls back to the window of the web view that
    // asked.
    if (label.empty()) {
        label = request.source_webview.window_label;
    }
    // Facts are read fresh for each query; an unknown label is refused with "window not found"
    // rather than declined, since the command itself was taken.
    const std::optional<WindowFacts> facts = platform.window_facts(label);
    if (!facts) {
        return refuse_taken_request(std::move(request), "window not found");
    }
    // For example, inner_size of an 800 by 600 window answers {"width": 800, "height": 600}.
    return answer_request(std::move(request), (*query)(*facts));
}

}  // namespace shell
