#pragma once

#include "sysapi/result.hpp"

namespace sysapi {

// Makes the system folder the only place where a library loaded by name is looked for, for the
// rest of the process: the Windows program runs elevated, and a library of a system name put
// beside it (a Downloads folder), in the current folder or on PATH would run with its rights.
// Libraries loaded by full path still load. On Linux it does nothing.
Status restrict_library_search();

}  // namespace sysapi
