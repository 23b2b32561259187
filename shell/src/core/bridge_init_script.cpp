#include "shell/bridge_init_script.hpp"

#include <nlohmann/json.hpp>

#include "shell/bridge_message.hpp"

namespace shell {

namespace {

std::string json_text(const nlohmann::json& value) {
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
    const nlohmann::json limits = {{"bytes", max_bridge_message_bytes},
                                   {"depth", max_bridge_message_depth}};
    script += internal_bridge;
    script += "(" + json_text(std::string(key)) + ", " + json_text(std::string(channel)) + ", " +
              json_text(limits) + ", " + bridge_pattern_announcement(security.bridge_pattern) +
              ");\n";
    return script;
}

}  // namespace shell
