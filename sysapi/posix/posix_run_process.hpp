#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sysapi/result.hpp"

namespace sysapi::posix {

// Where a program is looked for, in order: the folder of the running executable, the system
// folders (/usr/sbin, /usr/bin, /sbin, /bin), then each absolute folder of PATH. Empty and
// relative PATH entries are skipped: they would be the current folder in disguise, and the
// current folder is never searched.
std::vector<std::string> program_search_folders();

// The first executable regular file named `program` in those folders.
std::optional<std::string> find_program(std::string_view program);

// Starts the program with exactly `arguments` (argv[0] is the program's name), this process's
// environment, current folder and standard streams, and waits for it without a time limit.
// Gives its exit status (128 + the signal number when a signal ended it), or an error when it
// was not started ("program not found" when no folder holds it).
Result<std::uint32_t> run_and_wait(std::string_view program,
                                   const std::vector<std::string>& arguments);

}  // namespace sysapi::posix
