#pragma once

#include "held_open_files.hpp"

namespace sysapi::posix {

// Adds the files that attached loop devices read and write: the kernel holds them, no
// process's descriptor does. Each is known by the device's own word (LOOP_GET_STATUS64), or,
// where this process may not open the device, by the path the system shows for it.
void add_loop_backing_files(HeldOpenFiles& held);

}  // namespace sysapi::posix
