#pragma once

#include <string_view>

#include "held_open_files.hpp"
#include "sysapi/result.hpp"

namespace sysapi::posix {

// Removes the path itself (a link as a link), relative to its parent folder. An entry that
// `held` says a process holds open fails with a sharing violation.
Status remove_file(std::string_view path, const HeldOpenFiles& held);

// Removes a folder and everything in it, depth first, never following a link. A link to a
// folder given as the path is removed as the link; anything else that is not a folder is
// refused with ENOTDIR. The first error stops the removal; what was removed stays removed.
Status remove_tree(std::string_view path, const HeldOpenFiles& held);

}  // namespace sysapi::posix
