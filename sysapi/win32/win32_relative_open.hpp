#pragma once

#include <windows.h>

#include <string_view>

#include "win32_handle.hpp"

namespace sysapi::win32 {

enum class EntryKind { folder, other };

struct OpenedEntry {
    FileHandle handle;
    DWORD error = ERROR_SUCCESS;  // the Win32 code when the open failed
};

// Opens the entry `name` of the open folder `parent` itself, never following a link, with
// read, write and delete sharing.
OpenedEntry open_relative(HANDLE parent, std::wstring_view name, ACCESS_MASK access,
                          EntryKind kind);

}  // namespace sysapi::win32
