#pragma once

#include <string>
#include <string_view>

#include "sysapi/system.hpp"

namespace sysapi::win32 {

EnvValue read_env_var(std::string_view name);

// The user's temporary folder; "" when the system cannot report it, which list_folder refuses,
// so a run passes that folder over.
std::string temp_folder();

// The folder of the running program's own executable, without a trailing backslash.
std::wstring own_executable_folder();

}  // namespace sysapi::win32
