#pragma once

#include <string>

namespace sysapi {

// The platform's own description of one of its error codes (a Win32 error code on Windows, an
// errno value on Linux), as UTF-8 without a trailing line end; empty when it has none.
std::string system_error_text(unsigned long code);

}  // namespace sysapi
