#include <unistd.h>

#include <cerrno>

#include "sysapi/standard_error.hpp"

namespace sysapi {

Status write_standard_error(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EBADF) {
                return success();  // no standard error: nothing to report to
            }
            return SysError{static_cast<unsigned long>(errno), "write"};
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return success();
}

}  // namespace sysapi
