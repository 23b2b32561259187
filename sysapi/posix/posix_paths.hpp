#pragma once

#include <string>
#include <string_view>

namespace sysapi::posix {

// A folder path as the commands build it (Windows separators allowed) made into a Linux path:
// every backslash is a separator. Only folder paths are converted, never entry names.
std::string folder_path_for_linux(std::string_view folder);

// The folder joined with one entry name, with one "/" between them (none added when the
// folder already ends with a separator). The name is kept as it stands.
std::string join_entry_path(std::string_view folder, std::string_view name);

// A path split into the folder that holds its last component and that component.
struct ParentAndName {
    std::string parent;
    std::string name;
};

// Splits a path taken verbatim ("/" is the only separator). Trailing separators are ignored.
// Gives an empty name when there is no component to remove ("/", "", "x/.", "x/..").
ParentAndName split_parent(std::string_view path);

}  // namespace sysapi::posix
