#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "bridge_dispatch.hpp"
#include "bridge_message.hpp"
#include "shell/reply_channel.hpp"
#include "shell/request_origin.hpp"

namespace shell {

// Sends one answer to the page a message came from, with the two ids the message carried.
using AnswerDelivery = std::function<void(std::uint32_t callback_id, std::uint32_t error_id,
                                          ReplyKind kind, const std::string& json)>;

// Where a parsed message came from: the address of the document that sent it, as the web
// view names it, and the web view itself.
struct MessageSender {
    std::string_view page_url;
    const WebViewHandle& webview;
};

// Makes the bridge request of a message that parsed, its answer going through `deliver` at
// most once, and decides on it as dispatch_bridge_request does; a message that carried no call
// that can be made is refused as refuse_malformed_request does.
DispatchOutcome dispatch_bridge_message(const BridgeState& state, ParsedBridgeMessage&& message,
                                        const MessageSender& sender,
                                        const LocalOriginRules& local_rules,
                                        AnswerDelivery deliver);

}  // namespace shell
