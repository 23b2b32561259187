/*
 * Assembles the script put into the shell's pages: an optional prototype freeze, the internal
 * bridge's source, and a call of it with the bridge key, the channel name, the message limits and
 * the pattern announcement, each passed as JSON text.
 */
#include "bridge_init_script.hpp"

#include <nlohmann/json.hpp>

#include "bridge_message.hpp"
#include "internal_bridge_script.hpp"

namespace shell {

namespace {

std::string json_text(const nlohmann::json& value) {
    // Compact output; with replace, invalid UTF-8 in a key or folder is replaced instead of
    // throwing, so the result is still a JSON literal.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string bridge_pattern_announcement(const BridgePattern& pattern) {
    if (const auto* isolation = std::get_if<IsolationPattern>(&pattern)) {
        return json_text({{"pattern", "isolation"}, {"options", {{"dir", isolation->folder}}}});
    }
    return json_text({{"pattern", "brownfield"}});
}

std::string make_initialisation_script(const SecuritySettings& security,
                                       std::string_view internal_bridge, std::string_view key,
                                       std::string_view channel) {
    std::string script;
    if (security.freeze_object_prototype) {
        script +=
            "// The page's object prototype is frozen before any of its scripts run.\n"
            "Object.freeze(Object.prototype);\n";
    }
    // Passed as one JSON object; nlohmann's object keeps its keys sorted, so it reads
    // {"bytes":…,"depth":…}.
    const nlohmann::json limits = {{"bytes", max_bridge_message_bytes},
                                   {"depth", max_bridge_message_depth}};
    script += internal_bridge;
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on a chain of
    // operator+ over temporaries.
    for (const std::string& piece :
         {std::string("("), json_text(std::string(key)), std::string(", "),
          json_text(std::string(channel)), std::string(", "), json_text(limits),
          std::string(", "), bridge_pattern_announcement(security.bridge_pattern),
          std::string(");\n")}) {
        script += piece;
    }
    return script;
}

std::string bridge_init_script(const SecuritySettings& security, const std::string& key) {
    return make_initialisation_script(security, internal_bridge_script, key, bridge_channel);
}

}  // namespace shell
