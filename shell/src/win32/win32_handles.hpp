#pragma once

#include <windows.h>

#include <objbase.h>

#include "sysapi/unique_handle.hpp"

namespace shell::win32 {

using UniqueIcon = sysapi::UniqueHandle<HICON, &DestroyIcon, nullptr>;
using UniqueMenu = sysapi::UniqueHandle<HMENU, &DestroyMenu, nullptr>;
using UniqueWindow = sysapi::UniqueHandle<HWND, &DestroyWindow, nullptr>;
using UniqueModule = sysapi::UniqueHandle<HMODULE, &FreeLibrary, nullptr>;
using UniqueBitmap = sysapi::UniqueHandle<HBITMAP, &DeleteObject, nullptr>;
// The screen's device context, from GetDC(nullptr).
inline void release_screen_dc(HDC dc) {
    ReleaseDC(nullptr, dc);
}
using ScreenDc = sysapi::UniqueHandle<HDC, &release_screen_dc, nullptr>;
// A string a COM call allocated with CoTaskMemAlloc for its caller.
using CoTaskText = sysapi::UniqueHandle<LPWSTR, &CoTaskMemFree, nullptr>;
// The process's environment block, from GetEnvironmentStringsW.
using EnvironmentBlock = sysapi::UniqueHandle<LPWCH, &FreeEnvironmentStringsW, nullptr>;

}  // namespace shell::win32
