#pragma once

#include <cerrno>
#include <string_view>

#include "sysapi/result.hpp"

namespace sysapi::posix {

// What Windows calls a sharing violation: the entry is held open by a running process.
inline constexpr int sharing_violation = EBUSY;

// The current errno as a SysError naming the call that set it.
inline SysError last_error(std::string_view call) {
    return SysError{static_cast<unsigned long>(errno), call};
}

inline SysError error_of(int code, std::string_view call) {
    return SysError{static_cast<unsigned long>(code), call};
}

}  // namespace sysapi::posix
