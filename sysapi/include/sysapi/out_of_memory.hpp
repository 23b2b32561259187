#pragma once

#include <cstddef>

namespace sysapi {

// The end of a process that could not allocate `size` bytes: one line naming the size on
// standard error, then the system's fail-fast end (code 7 on Windows, an abort on Linux). No
// destructor runs and nothing is unwound; allocates nothing.
[[noreturn]] void end_out_of_memory(std::size_t size) noexcept;

// The line written, without allocating: "memory allocation of N bytes failed\n" into `buffer`,
// cut to its size. Gives the length written.
std::size_t format_out_of_memory_line(std::size_t size, char* buffer,
                                      std::size_t capacity) noexcept;

}  // namespace sysapi
