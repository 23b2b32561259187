#include <windows.h>

#include <algorithm>

#include "sysapi/standard_error.hpp"

namespace sysapi {

Status write_standard_error(std::string_view text) {
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        return success();  // a GUI process whose standard error is not redirected has none
    }
    while (!text.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(error, text.data(), chunk, &written, nullptr)) {
            const DWORD failure = ::GetLastError();
            if (failure == ERROR_INVALID_HANDLE) {
                return success();
            }
            return SysError{failure, "WriteFile"};
        }
        text.remove_prefix(written);
    }
    return success();
}

}  // namespace sysapi
