#pragma once

#include <string>
#include <string_view>

#include "shell/security_settings.hpp"

namespace shell {

// The pattern the shell announces to the page's bridge, as JSON: {"pattern":"brownfield"}, or
// {"pattern":"isolation","options":{"dir":FOLDER}}.
std::string bridge_pattern_announcement(const BridgePattern& pattern);

// The one initialisation script the shell puts into each page of its own before the bridge
// scripts: first the prototype freeze (empty unless the settings ask for it), then the call of
// the backend's internal bridge, a function expression, with the launch's bridge key, the
// name of the message channel, the message limits and the announced pattern. Only JSON
// values are joined into the script.
std::string make_initialisation_script(const SecuritySettings& security,
                                       std::string_view internal_bridge, std::string_view key,
                                       std::string_view channel);

// The name of the bridge's message channel: the script message handler on GTK, the channel the
// answers carry among the page's web messages on Windows.
inline constexpr const char* bridge_channel = "quorvane";

// The initialisation script of the shell's own internal bridge on its channel.
std::string bridge_init_script(const SecuritySettings& security, const std::string& key);

}  // namespace shell
