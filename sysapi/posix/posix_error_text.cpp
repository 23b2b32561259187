#include <cstring>

#include "sysapi/system_error_text.hpp"

namespace sysapi {

std::string system_error_text(unsigned long code) {
    char buffer[256];
    // The GNU form: gives either the buffer or a constant text of its own.
    return ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
}

}  // namespace sysapi
