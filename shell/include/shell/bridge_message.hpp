#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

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

inline constexpr std::size_t max_bridge_message_bytes = std::size_t{1} << 20;

// The message, or the reason it is dropped (not JSON, a missing field, a wrong type, too big).
std::variant<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

}  // namespace shell
