#pragma once

#include <optional>
#include <string>

#include "sysapi/system.hpp"

namespace native {

// The user's temporary folder when the junk cleaner may empty it; nothing when it is passed
// over: when the system resolved it from a relative path or no temporary path at all, or when
// the elevated program would remove there what its user could not.
std::optional<std::string> user_temp_folder_to_clean(sysapi::System& system);

}  // namespace native
