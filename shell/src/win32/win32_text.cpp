#include "win32_text.hpp"

#include <objbase.h>

#include <cstdio>

#include "sysapi/system_error_text.hpp"
#include "sysapi/utf16.hpp"
#include "win32_handles.hpp"

namespace shell::win32 {

std::wstring to_wide(std::string_view text) {
    return *sysapi::utf16_from_utf8<wchar_t>(text, sysapi::IllFormedText::replace);
}

std::string to_utf8(std::wstring_view text) {
    return sysapi::utf8_from_utf16<wchar_t>(text, sysapi::IllFormedText::replace);
}

std::string take_co_string(LPWSTR text) {
    const CoTaskText owned(text);
    if (text == nullptr) {
        return {};
    }
    return to_utf8(text);
}

std::string hresult_text(HRESULT result) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(result));
    return buffer;
}

std::string last_error_text(std::string_view call) {
    const DWORD code = GetLastError();
    std::string text(call);
    text += " failed: error ";
    text += std::to_string(code);
    const std::string message = sysapi::system_error_text(code);
    if (!message.empty()) {
        text += " (" + message + ")";
    }
    return text;
}

}  // namespace shell::win32
