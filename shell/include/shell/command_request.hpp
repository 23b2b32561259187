#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shell/allowed_command.hpp"
#include "shell/json_value.hpp"
#include "shell/reply_channel.hpp"
#include "shell/web_view_handle.hpp"

namespace shell {

using RequestHeaders = std::vector<std::pair<std::string, std::string>>;

// A request's arguments: a JSON value, or raw bytes.
using RequestArguments = std::variant<JsonValue, std::vector<std::uint8_t>>;

// One bridge request as the command handler receives and owns it.
struct CommandRequest {
    WebViewHandle source_webview;
    RequestHeaders headers;
    std::string command_name;  // UTF-8, exactly as the page sent it
    RequestArguments arguments = JsonValue::object();
    std::shared_ptr<const void> shared_reference;
    ReplyChannel reply_channel;
    std::optional<std::vector<AllowedCommand>> matched_entries;
};

}  // namespace shell
