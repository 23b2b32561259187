#include "win32_disposition.hpp"

#include "win32_compat.hpp"

namespace sysapi::win32 {

DWORD mark_for_deletion(HANDLE entry, PlainFallback fallback) {
    FileDispositionInfoEx extended{FILE_DISPOSITION_FLAG_DELETE |
                                   FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                                   FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE};
    if (::SetFileInformationByHandle(entry, file_disposition_info_ex, &extended,
                                     sizeof(extended))) {
        return ERROR_SUCCESS;
    }
    const DWORD error = ::GetLastError();
    const bool unknown_form = error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
                              error == ERROR_INVALID_PARAMETER;
    if (fallback == PlainFallback::no || !unknown_form) {
        return error;
    }
    FILE_DISPOSITION_INFO plain{TRUE};
    if (::SetFileInformationByHandle(entry, FileDispositionInfo, &plain, sizeof(plain))) {
        return ERROR_SUCCESS;
    }
    return ::GetLastError();
}

}  // namespace sysapi::win32
