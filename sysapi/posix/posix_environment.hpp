#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sysapi/system.hpp"

namespace sysapi::posix {

// The variable's value, EnvError::absent, or EnvError::not_unicode when it is no valid UTF-8.
EnvValue read_environment_variable(std::string_view name);

// TMPDIR when it is set and not empty, else "/tmp"; always ending with "/".
std::string temporary_folder();

// WINDIR when it is an absolute path in valid UTF-8, which Linux has in place of a system
// Windows folder; nothing when it is unset, empty or relative, so that no folder is cleaned at
// the root or below the current folder.
std::optional<std::string> windows_folder_from_environment();

}  // namespace sysapi::posix
