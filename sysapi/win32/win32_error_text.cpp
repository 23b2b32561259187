#include <windows.h>

#include "sysapi/system_error_text.hpp"
#include "sysapi/utf16.hpp"
#include "win32_handle.hpp"

namespace sysapi {

std::string system_error_text(unsigned long code) {
    wchar_t* raw = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
    const win32::LocalText owned(raw);
    if (length == 0 || raw == nullptr) {
        return {};
    }
    std::wstring_view text(raw, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.remove_suffix(1);
    }
    return utf8_from_utf16<wchar_t>(text, IllFormedText::keep_surrogates);
}

}  // namespace sysapi
