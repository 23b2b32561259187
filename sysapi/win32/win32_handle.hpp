#pragma once

#include <windows.h>

#include "sysapi/unique_handle.hpp"

namespace sysapi::win32 {

inline HANDLE invalid_handle_value() {
    return INVALID_HANDLE_VALUE;
}

// CreateFileW gives INVALID_HANDLE_VALUE on failure; NtCreateFile, OpenProcess and
// CreateProcessW give or fill NULL.
using FileHandle = UniqueHandle<HANDLE, &::CloseHandle, &invalid_handle_value>;
using KernelHandle = UniqueHandle<HANDLE, &::CloseHandle, nullptr>;
using FindHandle = UniqueHandle<HANDLE, &::FindClose, &invalid_handle_value>;
// Text the system allocated with LocalAlloc (FormatMessageW's FORMAT_MESSAGE_ALLOCATE_BUFFER).
using LocalText = UniqueHandle<wchar_t*, &::LocalFree, nullptr>;

}  // namespace sysapi::win32
