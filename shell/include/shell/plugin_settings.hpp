#pragma once

#include <map>
#include <string>

#include "shell/json_value.hpp"

namespace shell {

// Plugin name to its configuration value.
using PluginSettings = std::map<std::string, JsonValue>;

}  // namespace shell
