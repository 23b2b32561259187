#pragma once

#include <string_view>

#include "sysapi/system.hpp"

namespace sysapi::win32 {

// Run elevated from a split token (TokenElevationTypeFull), whether the user's unelevated
// token (TokenLinkedToken) may delete children of `folder` and add files to it, by AccessCheck
// against the folder's security descriptor; not_elevated for any other token.
UnelevatedAccess unelevated_access(std::string_view folder);

}  // namespace sysapi::win32
