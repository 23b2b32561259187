#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "sysapi/result.hpp"

namespace shell {

// One message of the page's internal bridge object, as it posts it: a JSON object with the
// command name, the ids of its pending call, the arguments and the launch's bridge key.
struct BridgeMessage {
    std::string command;
    std::uint32_t callback_id = 0;
    std::uint32_t error_id = 0;
    nlohmann::json payload = nlohmann::json::object();
    std::string key;
};

// A message whose key and both ids could be read but not the call: no command name, or
// arguments that are not an object. It is answered with a refusal rather than dropped, so the
// page's call still settles.
struct MalformedBridgeCall {
    std::uint32_t callback_id = 0;
    std::uint32_t error_id = 0;
    std::string key;
    std::string reason;
};

using ParsedBridgeMessage = std::variant<BridgeMessage, MalformedBridgeCall>;

// Why a message is dropped unanswered: not a JSON object, no ids or no key to answer it by,
// too big, too deep, a NUL.
struct BridgeMessageError {
    std::string reason;
};

// The limits every backend applies to a message before anything else reads it.
inline constexpr std::size_t max_bridge_message_bytes = std::size_t{1} << 20;
// Far past anything the bridge sends; what lies deeper would be copied recursively later.
inline constexpr std::size_t max_bridge_message_depth = 128;

// Checks a message's length, counted in UTF-16 code units or in bytes, before the backend
// copies it out of the web view: UTF-8 text is never shorter than either count, so a message
// over the byte limit in either is over it in UTF-8 too.
sysapi::Result<sysapi::Done, BridgeMessageError> check_bridge_message_length(std::size_t units);

// The message, the call it could not make, or the reason it is dropped. An escaped lone
// surrogate, which JSON.stringify writes for ill-formed strings, is read as U+FFFD, so such a
// call still gets its answer.
sysapi::Result<ParsedBridgeMessage, BridgeMessageError> parse_bridge_message(std::string_view text);

}  // namespace shell
