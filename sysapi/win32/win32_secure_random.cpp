// rand_s is declared only for those who ask, before the C library's header comes in.
#define _CRT_RAND_S
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "sysapi/secure_random.hpp"

namespace sysapi {

Result<Done> fill_secure_random(std::span<unsigned char> bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(unsigned int)) {
        unsigned int word = 0;
        if (const errno_t failed = rand_s(&word); failed != 0) {
            return SysError{static_cast<unsigned long>(failed), "rand_s"};
        }
        const std::size_t take = std::min(sizeof word, bytes.size() - at);
        std::memcpy(bytes.data() + at, &word, take);
    }
    return success();
}

}  // namespace sysapi
