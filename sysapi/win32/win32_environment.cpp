#include "win32_environment.hpp"

#include <windows.h>

#include <optional>

#include "win32_text.hpp"

namespace sysapi::win32 {

namespace {

using TempPathCall = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W exists only on newer systems; older ones have GetTempPathW alone.
TempPathCall temp_path_call() {
    static const TempPathCall call = [] {
        HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
        FARPROC found = kernel ? ::GetProcAddress(kernel, "GetTempPath2W") : nullptr;
        return found ? reinterpret_cast<TempPathCall>(reinterpret_cast<void (*)()>(found))
                     : &::GetTempPathW;
    }();
    return call;
}

// Calls a "fill this buffer" service until the buffer holds the whole answer.
template <typename Fill>
std::optional<std::wstring> read_grown(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(static_cast<std::size_t>(length) + 1);
    }
}

}  // namespace

EnvValue read_env_var(std::string_view name) {
    const std::optional<std::wstring> wide_name = wide_from_utf8(name);
    if (!wide_name || wide_name->empty()) {
        return EnvError::absent;
    }
    std::wstring buffer(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(wide_name->c_str(), buffer.data(),
                                                       static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return EnvError::absent;
            }
            buffer.clear();  // present and empty
            break;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(length);  // the needed size, terminator included
    }
    if (!is_well_formed_utf16(buffer)) {
        return EnvError::not_unicode;
    }
    return utf8_from_wide(buffer);
}

std::string temp_folder() {
    const TempPathCall call = temp_path_call();
    const std::optional<std::wstring> path =
        read_grown([call](wchar_t* data, DWORD size) { return call(size, data); });
    return path ? utf8_from_wide(*path) : std::string();
}

std::wstring own_executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace sysapi::win32
