#pragma once

#include <windows.h>

namespace sysapi::win32 {

enum class PlainFallback { no, yes };

// Marks an entry opened for delete access: its name goes at once and a read-only attribute
// does not stop it. With PlainFallback::yes, a file system that does not know that form gets
// the plain delete-on-close mark instead. Gives ERROR_SUCCESS or the failure's code.
DWORD mark_for_deletion(HANDLE entry, PlainFallback fallback);

}  // namespace sysapi::win32
