/*
 * Turns a parsed bridge message into a request for dispatch_bridge_request, or into a refusal when
 * the message carried only ids and a key. Both paths build a ReplyChannel with answer_channel,
 * whose responder captures the two ids and the backend's delivery function, so whatever answers
 * the request reaches the page with the ids it sent.
 */
#include "bridge_message_dispatch.hpp"

#include <memory>
#include <utility>
#include <variant>

namespace shell {

namespace {

// The delivery function is moved into a shared responder, so every copy of the channel reaches the
// one delivery.
ReplyChannel answer_channel(const WebViewHandle& webview, std::string command_name,
                            std::uint32_t callback_id, std::uint32_t error_id,
                            AnswerDelivery deliver) {
    return ReplyChannel{
        webview, std::move(command_name),
        std::make_shared<Responder>([deliver = std::move(deliver), callback_id, error_id](
                                        ReplyKind kind, const std::string& json) {
            deliver(callback_id, error_id, kind, json);
        }),
        callback_id, error_id};
}

}  // namespace

DispatchOutcome dispatch_bridge_message(const BridgeState& state, ParsedBridgeMessage&& message,
                                        const MessageSender& sender,
                                        const LocalOriginRules& local_rules,
                                        AnswerDelivery deliver) {
    // A malformed call gets an empty command name, since none could be read.
    if (auto* malformed = std::get_if<MalformedBridgeCall>(&message)) {
        return refuse_malformed_request(state, malformed->key,
                                        answer_channel(sender.webview, {}, malformed->callback_id,
                                                       malformed->error_id, std::move(deliver)),
                                        malformed->reason);
    }
    auto& call = std::get<BridgeMessage>(message);
    BridgeRequest request;
    // Copied, not moved, because the command is moved into the reply channel further down.
    request.command_name = call.command;
    request.arguments = JsonValue(std::move(call.payload));
    request.bridge_key = std::move(call.key);
    request.origin = classify_request_origin(sender.page_url, local_rules);
    request.source_webview = sender.webview;
    request.reply_channel = answer_channel(sender.webview, std::move(call.command),
                                           call.callback_id, call.error_id, std::move(deliver));
    return dispatch_bridge_request(state, std::move(request));
}

}  // namespace shell
