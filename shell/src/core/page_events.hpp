#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "builtin_platform.hpp"

namespace shell {

// What a page listens to for the close requests of its window; a page that listens keeps its
// window open and decides itself.
inline constexpr std::string_view close_requested_event = "quorvane://close-requested";

// The pages' event listeners, registered through the event group.
class PageEvents {
  public:
    explicit PageEvents(BuiltinPlatform& platform) : platform_(platform) {}

    // Gives the listener's id, by which the page ends the listen.
    std::uint32_t listen(std::string event, std::string webview_label,
                         std::weak_ptr<PlatformWebView> page, std::uint32_t handler);
    void unlisten(std::string_view event, std::uint32_t event_id);
    // Calls back every listener of the event whose page is open, or only those of the web
    // view `target`. Gives how many were called.
    std::size_t emit(std::string_view event, const nlohmann::json& payload,
                     const std::string* target = nullptr);
    bool has_listener(std::string_view event, std::string_view webview_label) const;

    // Tells the web view's page of its window's close request, when it listens for it. Gives
    // whether it did: the page then decides, and the shell keeps the window.
    bool announce_close_request(const std::string& webview_label);

  private:
    struct Listener {
        std::uint32_t id;
        std::string event;
        std::string webview_label;
        std::weak_ptr<PlatformWebView> page;
        std::uint32_t handler;
    };
    BuiltinPlatform& platform_;
    std::vector<Listener> listeners_;
    std::uint32_t next_id_ = 1;
};

// The script that runs a page's event callback, for platforms that deliver events as script
// text. Only a number and an escaped JSON string go into it.
std::string event_callback_script(std::uint32_t handler, const std::string& event_json);

}  // namespace shell
