#include "win32_paths.hpp"

#include <windows.h>

#include "sysapi/utf16.hpp"

namespace sysapi::win32 {

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    path += name;
    return path;
}

bool is_absolute_path(std::string_view path) {
    const auto separator = [](char unit) { return unit == '\\' || unit == '/'; };
    const auto letter = [](char unit) {
        return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
    };
    if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && separator(path[2])) {
        return true;
    }
    return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

Result<std::wstring> wide_path(std::string_view path, std::string_view call) {
    std::optional<std::wstring> wide =
        utf16_from_utf8<wchar_t>(path, IllFormedText::keep_surrogates);
    if (!wide) {
        return SysError{ERROR_NO_UNICODE_TRANSLATION, call};
    }
    return std::move(*wide);
}

}  // namespace sysapi::win32
