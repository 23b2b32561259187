#include "bridge_message_dispatch.hpp"

#include <memory>
#include <utility>

namespace shell {

DispatchOutcome dispatch_bridge_message(const BridgeState& state, BridgeMessage&& message,
                                        const MessageSender& sender,
                                        const LocalOriginRules& local_rules,
                                        AnswerDelivery deliver) {
    BridgeRequest request;
    request.command_name = message.command;
    request.arguments = std::move(message.payload);
    request.bridge_key = std::move(message.key);
    request.origin = classify_request_origin(sender.page_url, local_rules);
    request.source_webview = sender.webview;
    const std::uint32_t callback_id = message.callback_id;
    const std::uint32_t error_id = message.error_id;
    request.reply_channel = ReplyChannel{
        sender.webview, std::move(message.command),
        std::make_shared<Responder>([deliver = std::move(deliver), callback_id, error_id](
                                        ReplyKind kind, const std::string& json) {
            deliver(callback_id, error_id, kind, json);
        }),
        callback_id, error_id};
    return dispatch_bridge_request(state, std::move(request));
}

}  // namespace shell
