#pragma once

#include <string>
#include <string_view>

#include "locked_access_rules.hpp"
#include "shell/command_handler.hpp"
#include "shell/command_request.hpp"
#include "shell/request_origin.hpp"

namespace shell {

// The shell's own command that hands a page the data of a channel; it needs no grant.
inline constexpr std::string_view channel_data_fetch_command = "plugin:channel|fetch_data";

// The shell's built-in command groups, as the backend carries them out.
class BuiltinCommands {
  public:
    virtual ~BuiltinCommands() = default;
    // Runs `command` of `group` and answers the request; gives false, with the request
    // released unanswered, when the group does not take that name.
    virtual bool run(std::string_view group, std::string_view command,
                     CommandRequest&& request) = 0;
};

// One bridge request as the backend parsed it from the page's message.
struct BridgeRequest {
    std::string command_name;  // the full name, as the page sent it
    RequestArguments arguments = JsonValue::object();
    RequestHeaders headers;
    std::string bridge_key;                 // the key the page's bridge scripts sent
    RequestOrigin origin = RemoteOrigin{};  // until the backend has found the page local
    WebViewHandle source_webview;           // its labels are what the grants are matched against
    ReplyChannel reply_channel;
};

// What the shell holds for deciding on requests.
struct BridgeState {
    std::string bridge_key;  // made at launch; never shown
    const LockedAccessRules& rules;
    const CommandHandler& command_handler;
    BuiltinCommands& builtins;
};

enum class DispatchOutcome {
    dropped_wrong_key,    // no answer at all, nothing ran
    refused_not_allowed,  // "Command {} not allowed by ACL"
    handled_by_builtin,   // a group took it and answered
    refused_not_found,    // a group or the command handler did not take it
    handled_by_app,       // the command handler took it and answered
    refused_malformed,    // the message carried no call that can be made; refused with why
};

// Decides on one bridge request and carries it out on the calling thread: checks the bridge
// key, the grants and the name, then hands it to its built-in group or to the command handler,
// and refuses what they do not take.
DispatchOutcome dispatch_bridge_request(const BridgeState& state, BridgeRequest&& request);

// Answers a message that carried no call that can be made with a refusal giving `reason`, when
// the key it sent is the launch's; with any other key it is dropped unanswered like any request.
DispatchOutcome refuse_malformed_request(const BridgeState& state, std::string_view bridge_key,
                                         ReplyChannel&& reply_channel, std::string_view reason);

}  // namespace shell
