#pragma once

#include <string>
#include <string_view>

#include "sysapi/system.hpp"

namespace sysapi::posix {

// The variable's value, EnvError::absent, or EnvError::not_unicode when it is no valid UTF-8.
EnvValue read_environment_variable(std::string_view name);

// TMPDIR when it is set and not empty, else "/tmp"; always ending with "/".
std::string temporary_folder();

}  // namespace sysapi::posix
