#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "builtin_platform.hpp"
#include "shell/command_request.hpp"
#include "shell/reply_channel.hpp"

// A page of the fake platform; closing it is what a destroyed web view does.
struct shell::PlatformWebView {
    std::string label;
    bool open = true;
};
using FakePage = shell::PlatformWebView;

// Windows given by their facts; delivered events recorded.
class FakePlatform final : public shell::BuiltinPlatform {
  public:
    struct Delivered {
        std::string page;
        std::uint32_t handler;
        nlohmann::json event;
    };

    std::vector<std::string> window_labels() const override {
        std::vector<std::string> labels;
        for (const auto& [label, facts] : windows) {
            labels.push_back(label);
        }
        return labels;
    }

    std::optional<shell::WindowFacts> window_facts(std::string_view label) const override {
        for (const auto& [known, facts] : windows) {
            if (known == label) {
                return facts;
            }
        }
        return std::nullopt;
    }

    bool page_is_open(const std::shared_ptr<shell::PlatformWebView>& page) const override {
        return page->open;
    }

    void deliver_event(const std::shared_ptr<shell::PlatformWebView>& page, std::uint32_t handler,
                       const std::string& event_json) override {
        delivered.push_back({page->label, handler, nlohmann::json::parse(event_json)});
    }

    std::vector<std::pair<std::string, shell::WindowFacts>> windows;
    std::vector<Delivered> delivered;
};

// What came back on a request's channel.
struct Answer {
    int count = 0;
    shell::ReplyKind kind = shell::ReplyKind::resolve;
    nlohmann::json value;
};

// A request from the page of `page` (window and web view labelled alike), answered into
// `answer`.
inline shell::CommandRequest page_request(std::string command, nlohmann::json arguments,
                                          const std::shared_ptr<FakePage>& page,
                                          const std::shared_ptr<Answer>& answer) {
    shell::CommandRequest request;
    request.source_webview = shell::WebViewHandle{page->label, page->label, page};
    request.command_name = std::move(command);
    request.arguments = shell::JsonValue(std::move(arguments));
    request.reply_channel.webview = request.source_webview;
    request.reply_channel.responder = std::make_shared<shell::Responder>(
        [answer](shell::ReplyKind kind, const std::string& json) {
            ++answer->count;
            answer->kind = kind;
            answer->value = nlohmann::json::parse(json);
        });
    return request;
}
