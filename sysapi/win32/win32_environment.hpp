#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sysapi/system.hpp"

namespace sysapi::win32 {

EnvValue read_env_var(std::string_view name);

// The user's temporary folder; "" when the system cannot report it, which list_folder refuses,
// so a run passes that folder over.
std::string temp_folder();

// Whether temp_folder comes from a TMP or TEMP that holds an absolute path.
bool temp_folder_named_by_absolute_path();

// The system folder (GetSystemDirectoryW) and the Windows folder shared by every user
// (GetSystemWindowsDirectoryW), without a trailing backslash; "" when the system cannot report
// it. Neither is read from the environment, which the user sets for an elevated program too.
std::wstring system_directory();
std::wstring system_windows_directory();

// system_windows_directory() in UTF-8; nothing when the system cannot report it.
std::optional<std::string> windows_folder();

// The folder of the running program's own executable, without a trailing backslash.
std::wstring own_executable_folder();

}  // namespace sysapi::win32
