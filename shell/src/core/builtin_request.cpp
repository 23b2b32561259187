/*
 * Helpers the built-in groups use to read named arguments from a request and to end it. An
 * argument is found only when the request holds a JSON object; each ending moves the reply channel
 * out before release_request, so the call is answered or refused after the request itself is
 * released.
 */
#include "builtin_request.hpp"

#include <utility>
#include <variant>

#include "reply_value.hpp"
#include "shell/reply.hpp"

namespace shell {

namespace {

const nlohmann::json* find_argument(const CommandRequest& request, std::string_view name) {
    const auto* held = std::get_if<JsonValue>(&request.arguments);
    if (held == nullptr || !held->get().is_object()) {
        return nullptr;
    }
    const nlohmann::json& args = held->get();
    auto found = args.find(name);
    return found == args.end() ? nullptr : &*found;
}

}  // namespace

std::string text_argument(const CommandRequest& request, std::string_view name) {
    const nlohmann::json* found = find_argument(request, name);
    // A number or any other non-text value reads as empty, the same as an absent one.
    return found != nullptr && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::uint32_t> id_argument(const CommandRequest& request, std::string_view name) {
    const nlohmann::json* found = find_argument(request, name);
    if (found != nullptr && found->is_number_unsigned() &&
        found->get<std::uint64_t>() <= UINT32_MAX) {
        return static_cast<std::uint32_t>(found->get<std::uint64_t>());
    }
    return std::nullopt;
}

nlohmann::json json_argument(const CommandRequest& request, std::string_view name) {
    const nlohmann::json* found = find_argument(request, name);
    // Returns a copy, so the caller can keep it after the request is released.
    return found != nullptr ? *found : nlohmann::json(nullptr);
}

bool answer_request(CommandRequest&& request, const nlohmann::json& value) {
    ReplyChannel channel = std::move(request.reply_channel);
    release_request(std::move(request));
    resolve_with_value(std::move(channel), value);
    return true;
}

bool refuse_taken_request(CommandRequest&& request, std::string_view text) {
    ReplyChannel channel = std::move(request.reply_channel);
    release_request(std::move(request));
    refuse_request(std::move(channel), text);
    return true;
}

bool decline_request(CommandRequest&& request) {
    release_request(std::move(request));
    return false;
}

}  // namespace shell
