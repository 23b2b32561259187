#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace shell::win32 {

// UTF-8 to UTF-16 and back; invalid input is replaced, never refused.
std::wstring to_wide(std::string_view text);
std::string to_utf8(std::wstring_view text);
// A string the callee allocated with CoTaskMemAlloc: converted, then freed.
std::string take_co_string(LPWSTR text);

// "0x80070002".
std::string hresult_text(HRESULT result);
// The call's name with the system's text and code for the last error.
std::string last_error_text(std::string_view call);

}  // namespace shell::win32
