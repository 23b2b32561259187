#include <windows.h>

#include "sysapi/out_of_memory.hpp"

namespace sysapi {

void end_out_of_memory(std::size_t size) noexcept {
    char line[80];
    const std::size_t length = format_out_of_memory_line(size, line, sizeof line);
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        (void)::WriteFile(error, line, static_cast<DWORD>(length), &written, nullptr);
    }
    // The fail-fast service, as __fastfail(FAST_FAIL_FATAL_APP_EXIT) raises it (mingw-w64 has
    // no such intrinsic): the system ends the process at once, with no handler and no unwinding.
    asm volatile("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
    __builtin_unreachable();
}

}  // namespace sysapi
