#include <windows.h>

#include <string>

#include "sysapi/try.hpp"
#include "win32_disposition.hpp"
#include "win32_handle.hpp"
#include "win32_paths.hpp"
#include "win32_removal.hpp"

namespace sysapi::win32 {

Status delete_file(std::string_view path) {
    SYSAPI_TRY_BIND(const std::wstring wide, wide_path(path, "DeleteFileW"));
    if (::DeleteFileW(wide.c_str())) {
        return success();
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED) {
        return SysError{error, "DeleteFileW"};
    }
    // Access denied is what a read-only file gives; the extended mark ignores that attribute.
    FileHandle entry(::CreateFileW(wide.c_str(), DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!entry || mark_for_deletion(entry.get(), PlainFallback::no) != ERROR_SUCCESS) {
        return SysError{ERROR_ACCESS_DENIED, "DeleteFileW"};
    }
    return success();
}

}  // namespace sysapi::win32
