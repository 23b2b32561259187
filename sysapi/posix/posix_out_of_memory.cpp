#include <unistd.h>

#include <cstdlib>

#include "sysapi/out_of_memory.hpp"

namespace sysapi {

void end_out_of_memory(std::size_t size) noexcept {
    char line[80];
    const std::size_t length = format_out_of_memory_line(size, line, sizeof line);
    (void)!::write(STDERR_FILENO, line, length);
    std::abort();
}

}  // namespace sysapi
