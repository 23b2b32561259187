#include "shell/bridge_message.hpp"

#include <limits>

namespace shell {

namespace {

bool read_id(const nlohmann::json& message, const char* field, std::uint32_t& id) {
    auto found = message.find(field);
    if (found == message.end() || !found->is_number_unsigned()) {
        return false;
    }
    const auto value = found->get<std::uint64_t>();
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    id = static_cast<std::uint32_t>(value);
    return true;
}

}  // namespace

std::variant<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
    if (text.size() > max_bridge_message_bytes) {
        return std::string("message larger than ") + std::to_string(max_bridge_message_bytes) +
               " bytes";
    }
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded()) {
        return std::string("message is not JSON");
    }
    if (!message.is_object()) {
        return std::string("message is not a JSON object");
    }
    BridgeMessage parsed;
    auto command = message.find("cmd");
    if (command == message.end() || !command->is_string()) {
        return std::string("message has no command name");
    }
    parsed.command = command->get<std::string>();
    if (!read_id(message, "callback", parsed.callback_id) ||
        !read_id(message, "error", parsed.error_id)) {
        return std::string("message has no valid callback ids");
    }
    auto key = message.find("key");
    if (key == message.end() || !key->is_string()) {
        return std::string("message has no bridge key");
    }
    parsed.key = key->get<std::string>();
    auto payload = message.find("payload");
    if (payload != message.end()) {
        if (!payload->is_object()) {
            return std::string("message arguments are not an object");
        }
        parsed.payload = std::move(*payload);
    }
    return parsed;
}

}  // namespace shell
