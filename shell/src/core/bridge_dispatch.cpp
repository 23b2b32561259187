/*
 * Decides what happens to each request the page's script bridge sends. A bridge key other than the
 * launch's drops the request unanswered. The access rules are consulted inside
 * LockedAccessRules::read, and what the decision needs is copied out. Built-in "plugin:" commands
 * go to their group, others to the application's command handler, and refusals are answered on the
 * request's reply channel with a reason.
 */
#include "bridge_dispatch.hpp"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "shell/reply.hpp"

namespace shell {

namespace {

constexpr std::string_view builtin_prefix = "plugin:";

// Compares every byte whatever the first difference, so the time taken tells a page nothing
// about how much of a guessed key was right.
bool same_key(std::string_view expected, std::string_view sent) {
    // A length mismatch starts the difference at 1, so a matching prefix never passes. The loop
    // runs over the sent key and reads 0 past the end of the expected one, so its running time
    // depends only on the sent length; e.g. expected "ab" and sent "abc" give false.
    unsigned char difference = expected.size() == sent.size() ? 0 : 1;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const unsigned char mine =
            i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
        difference |= static_cast<unsigned char>(mine ^ static_cast<unsigned char>(sent[i]));
    }
    return difference == 0;
}

struct BuiltinName {
    std::string group;
    std::string command;
};

// Splits "plugin:GROUP|COMMAND". Text after a second bar is dropped, and a name without a bar is
// all group with an empty command; e.g. "plugin:channel|fetch_data|x" gives channel and
// fetch_data.
std::optional<BuiltinName> split_builtin(std::string_view name) {
    if (!name.starts_with(builtin_prefix)) {
        return std::nullopt;
    }
    const std::string_view rest = name.substr(builtin_prefix.size());
    const std::size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
        return BuiltinName{std::string(rest), {}};
    }
    const std::string_view after = rest.substr(bar + 1);
    return BuiltinName{std::string(rest.substr(0, bar)),
                       std::string(after.substr(0, after.find('|')))};
}

// Holds what the decision needs, copied out of the rules while the read call runs.
struct AccessLookup {
    std::optional<std::vector<AllowedCommand>> entries;
    bool has_app_rules = false;
};

bool key_is_the_launchs(const BridgeState& state, std::string_view sent) {
    if (same_key(state.bridge_key, sent)) {
        return true;
    }
    std::fputs("bridge request dropped: its bridge key does not match this launch's\n", stderr);
    return false;
}

}  // namespace

DispatchOutcome refuse_malformed_request(const BridgeState& state, std::string_view bridge_key,
                                         ReplyChannel&& reply_channel, std::string_view reason) {
    // The channel is taken first, so with a wrong key it is dropped here without a reply.
    ReplyChannel taken = std::move(reply_channel);
    if (!key_is_the_launchs(state, bridge_key)) {
        return DispatchOutcome::dropped_wrong_key;
    }
    std::fprintf(stderr, "bridge message refused: %.*s\n", static_cast<int>(reason.size()),
                 reason.data());
    refuse_request(std::move(taken), reason);
    return DispatchOutcome::refused_malformed;
}

DispatchOutcome dispatch_bridge_request(const BridgeState& state, BridgeRequest&& request) {
    BridgeRequest taken = std::move(request);
    if (!key_is_the_launchs(state, taken.bridge_key)) {
        return DispatchOutcome::dropped_wrong_key;
    }

    const std::string& name = taken.command_name;
    const WebViewHandle& source = taken.source_webview;
    AccessLookup lookup = state.rules.read([&](const AccessRules& rules) {
        return AccessLookup{find_allowed_entries(rules, name, source.window_label,
                                                 source.webview_label, taken.origin),
                            rules.has_app_rules};
    });

    const std::optional<BuiltinName> builtin = split_builtin(name);
    const bool local = std::holds_alternative<LocalOrigin>(taken.origin);
    // Without a grant, only app commands pass that are not built-ins, come from local content and
    // run while the app declares no rules of its own; the channel data fetch always passes. E.g. a
    // local page calling save with no app rules runs even when no entry lists it, while a remote
    // page needs a matching entry.
    const bool app_command_passes = !builtin && local && !lookup.has_app_rules;
    if (!app_command_passes && name != channel_data_fetch_command && !lookup.entries) {
        refuse_request(std::move(taken.reply_channel), "Command " + name + " not allowed by ACL");
        return DispatchOutcome::refused_not_allowed;
    }

    CommandRequest command;
    command.source_webview = std::move(taken.source_webview);
    command.headers = std::move(taken.headers);
    command.command_name = std::move(taken.command_name);
    command.arguments = std::move(taken.arguments);
    command.reply_channel = std::move(taken.reply_channel);
    // Empty when no grant matched, as for a command that passed without one.
    command.matched_entries = std::move(lookup.entries);

    if (builtin) {
        // The request, channel included, is moved into run, so a copy is kept for the refusal when
        // the group does not take the name.
        ReplyChannel own_channel = command.reply_channel;
        if (state.builtins.run(builtin->group, builtin->command, std::move(command))) {
            return DispatchOutcome::handled_by_builtin;
        }
        refuse_request(std::move(own_channel), "Command " + builtin->command + " not found");
        return DispatchOutcome::refused_not_found;
    }
    return run_command_handler(state.command_handler, std::move(command))
               ? DispatchOutcome::handled_by_app
               : DispatchOutcome::refused_not_found;
}

}  // namespace shell
