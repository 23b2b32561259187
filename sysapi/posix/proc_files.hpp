#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sysapi::posix {

// The whole text of a small /proc file, opened relative to `folder_fd`; nullopt when it
// cannot be opened or read (the process has gone, access is refused).
std::optional<std::string> read_proc_file(int folder_fd, const char* name);

// The real, effective, saved and file-system user ids of a /proc/PID/status text; empty when it
// has no Uid line.
std::vector<uid_t> status_user_ids(std::string_view status);

// The process id a decimal name stands for (a /proc entry), or 0 when it is none.
unsigned long parse_process_id(const char* name);

}  // namespace sysapi::posix
