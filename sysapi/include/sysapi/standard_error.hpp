#pragma once

#include <string_view>

#include "sysapi/result.hpp"

namespace sysapi {

// Writes the whole text to standard error. A process that has none (a GUI program normally
// has none) skips it with success; any other failure of the write is an error.
Status write_standard_error(std::string_view text);

}  // namespace sysapi
