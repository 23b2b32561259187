#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sysapi/result.hpp"

namespace sysapi::win32 {

// The folder joined with a name by one backslash; none is added after a trailing one.
std::string join_path(std::string_view folder, std::string_view name);

// A UTF-8 path as the wide text the file services take, or the error for text that is none.
Result<std::wstring> wide_path(std::string_view path, std::string_view call);

}  // namespace sysapi::win32
