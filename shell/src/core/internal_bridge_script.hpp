#pragma once

#include <string_view>

namespace shell {

// shell/js/internal_bridge.js, compiled in by the build; the same script serves both backends.
extern const std::string_view internal_bridge_script;

}  // namespace shell
