#include "win32_environment.hpp"

#include <windows.h>

#include <optional>
#include <variant>

#include "sysapi/utf16.hpp"
#include "win32_paths.hpp"
#include "win32_read_grown.hpp"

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

using FolderCall = UINT(WINAPI*)(LPWSTR, UINT);

std::wstring folder_from(FolderCall call) {
    std::wstring folder = read_grown([call](wchar_t* data, std::size_t size) {
                              return call(data, static_cast<UINT>(size));
                          }).value_or(std::wstring());
    // A drive's root comes back as "C:\"; every other folder without the backslash.
    if (!folder.empty() && folder.back() == L'\\') {
        folder.pop_back();
    }
    return folder;
}

}  // namespace

EnvValue read_env_var(std::string_view name) {
    const std::optional<std::wstring> wide_name =
        utf16_from_utf8<wchar_t>(name, IllFormedText::keep_surrogates);
    if (!wide_name || wide_name->empty()) {
        return EnvError::absent;
    }
    const std::optional<std::wstring> value = read_grown(
        [&](wchar_t* data, std::size_t size) {
            ::SetLastError(ERROR_SUCCESS);
            return ::GetEnvironmentVariableW(wide_name->c_str(), data, static_cast<DWORD>(size));
        },
        256);
    if (!value) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return EnvError::absent;
        }
        return std::string();  // present and empty
    }
    if (!is_well_formed_utf16<wchar_t>(*value)) {
        return EnvError::not_unicode;
    }
    return utf8_from_utf16<wchar_t>(*value, IllFormedText::keep_surrogates);
}

std::string temp_folder() {
    const TempPathCall call = temp_path_call();
    const std::optional<std::wstring> path = read_grown(
        [call](wchar_t* data, std::size_t size) { return call(static_cast<DWORD>(size), data); });
    return path ? utf8_from_utf16<wchar_t>(*path, IllFormedText::keep_surrogates) : std::string();
}

bool temp_folder_named_by_absolute_path() {
    // GetTempPath2W takes the folder from the first of TMP, TEMP and USERPROFILE that is set and
    // not empty, else it gives the Windows folder, and resolves a relative value against the
    // current folder. Only TMP and TEMP name a temporary folder: in its place, the profile or
    // the Windows folder would be emptied whole.
    for (const std::string_view name : {"TMP", "TEMP"}) {
        const EnvValue value = read_env_var(name);
        if (std::holds_alternative<EnvError>(value)) {
            if (std::get<EnvError>(value) == EnvError::absent) {
                continue;
            }
            return false;
        }
        const std::string& path = std::get<std::string>(value);
        if (!path.empty()) {
            return is_absolute_path(path);
        }
    }
    return false;
}

std::wstring system_directory() {
    return folder_from(&::GetSystemDirectoryW);
}

std::wstring system_windows_directory() {
    return folder_from(&::GetSystemWindowsDirectoryW);
}

std::optional<std::string> windows_folder() {
    const std::wstring folder = system_windows_directory();
    if (folder.empty() || !is_well_formed_utf16<wchar_t>(folder)) {
        return std::nullopt;
    }
    return utf8_from_utf16<wchar_t>(folder, IllFormedText::keep_surrogates);
}

std::wstring own_executable_folder() {
    // A path cut short comes back as long as the buffer, which read_grown then doubles.
    const std::wstring path =
        read_grown([](wchar_t* data, std::size_t size) {
            return ::GetModuleFileNameW(nullptr, data, static_cast<DWORD>(size));
        }).value_or(std::wstring());
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace sysapi::win32
