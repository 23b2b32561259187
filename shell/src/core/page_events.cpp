#include "page_events.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "shell/reply.hpp"

namespace shell {

std::uint32_t PageEvents::listen(std::string event, std::string webview_label,
                                 std::weak_ptr<PlatformWebView> page, std::uint32_t handler) {
    const std::uint32_t id = next_id_++;
    listeners_.push_back(
        {id, std::move(event), std::move(webview_label), std::move(page), handler});
    return id;
}

void PageEvents::unlisten(std::string_view event, std::uint32_t event_id) {
    std::erase_if(listeners_, [&](const Listener& listener) {
        return listener.id == event_id && listener.event == event;
    });
}

bool PageEvents::has_listener(std::string_view event, std::string_view webview_label) const {
    for (const Listener& listener : listeners_) {
        if (listener.event != event || listener.webview_label != webview_label) {
            continue;
        }
        if (auto page = listener.page.lock(); page && platform_.page_is_open(page)) {
            return true;
        }
    }
    return false;
}

std::size_t PageEvents::emit(std::string_view event, const nlohmann::json& payload,
                             const std::string* target) {
    // A platform that runs a callback at once may come back here; the listeners called are
    // those of the moment of the emit.
    const std::vector<Listener> listeners = listeners_;
    std::size_t called = 0;
    for (const Listener& listener : listeners) {
        if (listener.event != event || (target != nullptr && listener.webview_label != *target)) {
            continue;
        }
        auto page = listener.page.lock();
        if (!page || !platform_.page_is_open(page)) {
            continue;
        }
        const nlohmann::json delivered{
            {"event", listener.event}, {"id", listener.id}, {"payload", payload}};
        platform_.deliver_event(
            page, listener.handler,
            delivered.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        ++called;
    }
    return called;
}

bool PageEvents::announce_close_request(const std::string& webview_label) {
    if (!has_listener(close_requested_event, webview_label)) {
        return false;
    }
    emit(close_requested_event, nullptr, &webview_label);
    return true;
}

std::string event_callback_script(std::uint32_t handler, const std::string& event_json) {
    return "window.__QUORVANE__.core.runCallback(" + std::to_string(handler) + ", JSON.parse(" +
           json_string(event_json) + "));";
}

}  // namespace shell
