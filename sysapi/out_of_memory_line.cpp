#include "sysapi/out_of_memory.hpp"

namespace sysapi {

std::size_t format_out_of_memory_line(std::size_t size, char* buffer,
                                      std::size_t capacity) noexcept {
    constexpr char before[] = "memory allocation of ";
    constexpr char after[] = " bytes failed\n";
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + size % 10);
        size /= 10;
    } while (size != 0);

    std::size_t length = 0;
    auto put = [&](char c) {
        if (length < capacity) {
            buffer[length++] = c;
        }
    };
    for (const char* c = before; *c != '\0'; ++c) {
        put(*c);
    }
    while (count != 0) {
        put(digits[--count]);
    }
    for (const char* c = after; *c != '\0'; ++c) {
        put(*c);
    }
    return length;
}

}  // namespace sysapi
