#include <sys/random.h>

#include <cerrno>

#include "sysapi/secure_random.hpp"

namespace sysapi {

Result<Done> fill_secure_random(std::span<unsigned char> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SysError{static_cast<unsigned long>(errno), "getrandom"};
        }
        filled += static_cast<std::size_t>(got);
    }
    return success();
}

}  // namespace sysapi
