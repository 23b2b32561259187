// The bridge's message parser and the answer's JSON escaping, on any text a page can post.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "bridge_message.hpp"
#include "shell/reply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)shell::check_bridge_message_length(size);
    auto parsed = shell::parse_bridge_message(text);
    if (parsed && std::holds_alternative<shell::BridgeMessage>(parsed.value())) {
        const auto& message = std::get<shell::BridgeMessage>(parsed.value());
        // What later stages do with a message: copy and print it, answer with its name.
        nlohmann::json copy = message.payload;
        (void)copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        (void)shell::json_string(message.command);
    }
    (void)shell::json_string(text);
    return 0;
}
