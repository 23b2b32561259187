#include "shell/reply.hpp"

#include <type_traits>
#include <utility>

#include "reply_value.hpp"

namespace shell {

bool Responder::respond(ReplyKind kind, const std::string& json) {
    if (answered_) {
        return false;
    }
    answered_ = true;
    if (deliver_) {
        deliver_(kind, json);
    }
    return true;
}

std::string json_string(std::string_view text) {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

void answer(ReplyChannel&& channel, ReplyKind kind, const std::string& json) {
    ReplyChannel consumed = std::move(channel);
    if (consumed.responder) {
        consumed.responder->respond(kind, json);
    }
}

}  // namespace

void reply_with_text(ReplyChannel&& channel, CommandOutcome&& outcome) {
    CommandOutcome taken = std::move(outcome);
    if (auto* success = std::get_if<OutcomeSuccess>(&taken)) {
        answer(std::move(channel), ReplyKind::resolve, json_string(success->text));
    } else {
        const auto& failure = std::get<OutcomeFailure>(taken);
        answer(std::move(channel), ReplyKind::reject,
               failure.error.get().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}

void resolve_with_value(ReplyChannel&& channel, const nlohmann::json& value) {
    answer(std::move(channel), ReplyKind::resolve,
           value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void refuse_request(ReplyChannel&& channel, std::string_view text) {
    answer(std::move(channel), ReplyKind::reject, json_string(text));
}

void release_request(CommandRequest&& request) {
    CommandRequest taken = std::move(request);
    // In the documented order; the channel goes without an answer.
    taken.source_webview = {};
    taken.shared_reference.reset();
    taken.command_name = {};
    taken.arguments = JsonValue();
    taken.headers = {};
    taken.reply_channel = {};
    taken.matched_entries.reset();
}

}  // namespace shell
