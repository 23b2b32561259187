#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge_dispatch.hpp"

namespace shell::gtk {

class GtkRuntime;
struct WebViewState;

// The page's event listeners, registered through the event group.
class PageEvents {
  public:
    std::uint32_t listen(std::string event, std::string webview_label,
                         std::weak_ptr<WebViewState> view, std::uint32_t handler);
    void unlisten(std::string_view event, std::uint32_t event_id);
    // Calls back every listener of the event, or only those of the web view `target`.
    // Gives how many were called.
    std::size_t emit(std::string_view event, const nlohmann::json& payload,
                     const std::string* target = nullptr);
    bool has_listener(std::string_view event, std::string_view webview_label) const;

  private:
    struct Listener {
        std::uint32_t id;
        std::string event;
        std::string webview_label;
        std::weak_ptr<WebViewState> view;
        std::uint32_t handler;
    };
    std::vector<Listener> listeners_;
    std::uint32_t next_id_ = 1;
};

// What a page listens to for the close requests of its window; a page that listens keeps its
// window open and decides itself.
inline constexpr std::string_view close_requested_event = "quorvane://close-requested";

std::unique_ptr<BuiltinCommands> make_builtin_commands(GtkRuntime& runtime, PageEvents& events);

}  // namespace shell::gtk
