/*
 * Builds the shell's command access rules from resolved manifests and answers which grants let a
 * command run from a given window, web view and origin. make_access_rules moves the resolved allow
 * and deny lists and the scopes into one AccessRules and starts an empty cache for each command
 * scope. insert_grants replaces the grant list stored under a key. find_allowed_entries checks the
 * deny list, then the allow list, then each entry's origin and label patterns.
 */
#include "shell/access_rules.hpp"

#include <algorithm>
#include <utility>

namespace shell {

// The entry is moved into a local, so its origin is reset and its pattern lists are cleared and
// freed here rather than with the caller's object.
void release_allowed_commands(AllowedCommand&& entry) {
    AllowedCommand taken = std::move(entry);
    taken.content_origin = LocalContent{};
    taken.window_patterns.clear();
    taken.webview_patterns.clear();
}

AccessRules make_access_rules(ManifestMap&& manifests, ResolvedRules&& resolved) {
    AccessRules rules;
    rules.manifests = std::move(manifests);
    rules.allow_list = std::move(resolved.allow_list);
    rules.deny_list = std::move(resolved.deny_list);
    rules.command_scopes = std::move(resolved.command_scopes);
    rules.global_scopes = std::move(resolved.global_scopes);
    for (const auto& scope : rules.command_scopes) {
        // One empty cache per command-scope key, so every key in command_scopes has a cache from
        // the start.
        rules.command_scope_caches.emplace(scope.first, ScopeCache{});
    }
    rules.has_app_rules = resolved.has_app_rules;
    return rules;
}

void insert_grants(CommandGrants& grants, std::string key, std::vector<AllowedCommand>&& list) {
    // try_emplace leaves an existing list in place, so its entries can be released one by one
    // before the new list overwrites it; a new key starts with an empty list.
    auto [slot, inserted] = grants.try_emplace(std::move(key));
    if (!inserted) {
        for (auto& earlier : slot->second) {
            release_allowed_commands(std::move(earlier));
        }
    }
    slot->second = std::move(list);
}

namespace {

bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const LabelPattern& pattern) { return pattern.matches(label); });
}

bool origin_agrees(const ContentOrigin& entry, const RequestOrigin& request) {
    // Local-content entries accept only local requests; any other entry is read as RemoteContent
    // and needs a remote request whose URL matches its pattern.
    if (std::holds_alternative<LocalContent>(entry)) {
        return std::holds_alternative<LocalOrigin>(request);
    }
    const auto* remote = std::get_if<RemoteOrigin>(&request);
    return remote != nullptr && std::get<RemoteContent>(entry).url_pattern.matches(remote->url);
}

}  // namespace

std::optional<std::vector<AllowedCommand>> find_allowed_entries(const AccessRules& rules,
                                                                std::string_view command_name,
                                                                std::string_view window_label,
                                                                std::string_view webview_label,
                                                                const RequestOrigin& origin) {
    // Deny wins: a denied command gets no entries even when the allow list names it.
    if (rules.deny_list.contains(command_name)) {
        return std::nullopt;
    }
    const auto found = rules.allow_list.find(command_name);
    if (found == rules.allow_list.end()) {
        return std::nullopt;
    }
    std::vector<AllowedCommand> matched;
    for (const AllowedCommand& entry : found->second) {
        // An entry applies when its origin agrees and either a web-view or a window pattern
        // matches, e.g. a request from web view other in window main passes an entry whose only
        // pattern is window main.
        if (origin_agrees(entry.content_origin, origin) &&
            (any_matches(entry.webview_patterns, webview_label) ||
             any_matches(entry.window_patterns, window_label))) {
            matched.push_back(entry);
        }
    }
    // No matching entry gives nullopt, the same as an unknown command, so callers test only for
    // presence.
    if (matched.empty()) {
        return std::nullopt;
    }
    return matched;
}

}  // namespace shell
