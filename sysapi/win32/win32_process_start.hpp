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

// The first of: the own executable's folder, the system folder, the Windows folder, then each
// PATH folder in order, that holds `name` + ".exe". The current folder is never searched.
std::optional<std::wstring> find_program(std::wstring_view name);

Result<std::uint32_t> run_process_and_wait(std::string_view program,
                                           const std::vector<std::string>& arguments,
                                           std::uint32_t creation_flags);

}  // namespace sysapi::win32
