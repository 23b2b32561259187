#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/allowed_command.hpp"
#include "shell/json_value.hpp"
#include "shell/permission_manifest.hpp"
#include "shell/request_origin.hpp"

namespace shell {

// Full command name ("plugin:<group>|<command>", or an application command's bare name) to
// its grants, ordered byte by byte.
using CommandGrants = std::map<std::string, std::vector<AllowedCommand>, std::less<>>;

// A resolved scope: the values it allows and denies.
struct ResolvedScope {
    std::vector<JsonValue> allow;
    std::vector<JsonValue> deny;
};
using CommandScopes = std::map<std::uint64_t, ResolvedScope>;
using GlobalScopes = std::map<std::string, ResolvedScope>;

// Scope values already looked up for one scope; filled lazily by whoever reads scopes.
struct ScopeCache {
    std::vector<JsonValue> values;
};

// What the context builder hands to make_access_rules.
struct ResolvedRules {
    CommandGrants allow_list;
    CommandGrants deny_list;
    CommandScopes command_scopes;
    GlobalScopes global_scopes;
    bool has_app_rules = false;
};

// The shell's record of which bridge requests it admits.
struct AccessRules {
    ManifestMap manifests;
    CommandGrants allow_list;
    CommandGrants deny_list;
    CommandScopes command_scopes;
    GlobalScopes global_scopes;
    std::map<std::uint64_t, ScopeCache> command_scope_caches;
    ScopeCache global_scope_cache;
    // When true, application commands need a matching allow-list entry even from local content.
    bool has_app_rules = false;
};

AccessRules make_access_rules(ManifestMap&& manifests, ResolvedRules&& resolved);

// Inserts a key's grant list; a list already under that key is replaced and released.
void insert_grants(CommandGrants& grants, std::string key, std::vector<AllowedCommand>&& list);

// Copies of the entries that admit the request, in list order; none when the deny list holds
// the name, when no list stands under it, or when no entry matches.
std::optional<std::vector<AllowedCommand>> find_allowed_entries(const AccessRules& rules,
                                                                std::string_view command_name,
                                                                std::string_view window_label,
                                                                std::string_view webview_label,
                                                                const RequestOrigin& origin);

}  // namespace shell
