#pragma once

#include <cstdint>

#include "sysapi/system.hpp"

namespace sysapi::posix {

// Process ids from /proc, at most size_bytes / 4 of them, in the order /proc lists them.
bool list_process_ids(std::uint32_t* ids, std::uint32_t size_bytes, std::uint32_t* bytes_returned);

// A pidfd on the process, as a handle (the descriptor + 1, so 0 stays "no handle").
ProcessHandle open_process(std::uint32_t process_id);

// Pages out every mapping of the process (process_madvise with MADV_PAGEOUT). False for a
// process without mappings (a kernel thread), one that has gone, or one we may not touch.
bool page_out_process(ProcessHandle process);

bool close_process(ProcessHandle process);

}  // namespace sysapi::posix
