#pragma once

#include <string_view>

#include "sysapi/result.hpp"

namespace sysapi::win32 {

// True when the path, a link followed to its target, is a file (a folder) whose attributes
// can be read.
bool path_is_file(std::string_view path);
bool path_is_folder(std::string_view path);

Status delete_file(std::string_view path);

// Removes a folder and everything in it without following any link inside it.
Status delete_tree(std::string_view path);

}  // namespace sysapi::win32
