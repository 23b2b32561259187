#include "win32_text.hpp"

#include <objbase.h>

#include <cstdio>

#include "sysapi/system_error_text.hpp"
#include "win32_handles.hpp"

namespace shell::win32 {

std::wstring to_wide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
    if (needed > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
    }
    return wide;
}

std::string to_utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
    if (needed > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr,
                            nullptr);
    }
    return narrow;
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
