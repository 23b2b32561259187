#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sysapi/result.hpp"

namespace sysapi::win32 {

// One argument as the child's standard parsing (CommandLineToArgvW, the C runtime) reads it
// back unchanged.
std::wstring quote_argument(std::wstring_view argument);

// The program's own path in quotes, then each argument quoted and set off by a blank.
std::wstring command_line(std::wstring_view program_path,
                          const std::vector<std::wstring>& arguments);

// The first folder of the system's own that holds `name` + ".exe": for PowerShell its folder
// below the system folder, then the system folder, then the Windows folder, each as the system
// reports it. The program's own folder, the current folder and PATH are never searched: the
// program runs elevated, and a user can put anything there. A name that is no plain file name
// ("", "..", one holding a separator or a drive) is found nowhere.
std::optional<std::wstring> find_program(std::wstring_view name);

// Starts the program that find_program finds with the system's environment variables only
// (see system_environment_block) and the system folder as its current folder, and waits for it.
Result<std::uint32_t> run_process_and_wait(std::string_view program,
                                           const std::vector<std::string>& arguments,
                                           std::uint32_t creation_flags);

}  // namespace sysapi::win32
