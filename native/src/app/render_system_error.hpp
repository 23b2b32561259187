#pragma once

#include <string>

#include "sysapi/result.hpp"

namespace native {

// The diagnostic rendering of a system error: the call, the system's own text and the code.
std::string render_system_error(const sysapi::SysError& error);

}  // namespace native
