#pragma once

// What the mingw-w64 headers hold back (they gate these behind newer Windows 10 releases than
// the default target) is defined here, with the values Windows gives them.
#include <windows.h>

namespace sysapi::win32 {

inline constexpr FILE_INFO_BY_HANDLE_CLASS file_disposition_info_ex =
    static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

#ifndef FILE_DISPOSITION_FLAG_DELETE
#define FILE_DISPOSITION_FLAG_DELETE 0x00000001
#endif
#ifndef FILE_DISPOSITION_FLAG_POSIX_SEMANTICS
#define FILE_DISPOSITION_FLAG_POSIX_SEMANTICS 0x00000002
#endif
#ifndef FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE
#define FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE 0x00000010
#endif

struct FileDispositionInfoEx {
    DWORD Flags;
};

}  // namespace sysapi::win32
