#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace shell {

// Plugin name to its configuration value.
using PluginSettings = std::map<std::string, nlohmann::json>;

}  // namespace shell
