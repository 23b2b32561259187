#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sysapi/result.hpp"

namespace sysapi::win32 {

// The folder joined with a name by one backslash; none is added after a trailing one.
std::string join_path(std::string_view folder, std::string_view name);

// True for a path that names its place by itself: a drive and its root ("C:\x") or a UNC or
// device path ("\\server\share", "\\?\C:\x"). "C:x" and "\x" lean on the current folder's
// drive and folder, "x" and "." on the current folder: the system resolves them against it.
bool is_absolute_path(std::string_view path);

// A UTF-8 path as the wide text the file services take, or the error for text that is none.
Result<std::wstring> wide_path(std::string_view path, std::string_view call);

}  // namespace sysapi::win32
