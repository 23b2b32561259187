#pragma once

#include <string>
#include <string_view>

namespace sysapi::posix {

// A folder path as the junk command builds it made into a Linux path. The command joins the
// Windows folder and the names below it with backslashes ("{}\Temp", "{}\Prefetch",
// "{}\SoftwareDistribution\Download"): exactly those separators become "/". Everything else
// stays as it stands, since a backslash is an ordinary character of a Linux name and the part
// read from the environment may hold one.
std::string folder_path_for_linux(std::string_view folder);

// The folder and the name with one "/" between them (none added when the folder already
// ends with one). Neither part is read again: dots and backslashes stay what they are.
std::string join_path(std::string_view folder, std::string_view name);

// join_path of the folder as folder_path_for_linux makes it and an entry's name.
std::string join_entry_path(std::string_view folder, std::string_view name);

// True for a path that begins at the root. The layer never works relative to the current
// folder: a relative folder path is none it lists.
inline bool is_absolute_path(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// The path without trailing separators ("/" stays "/").
std::string_view without_trailing_separators(std::string_view path);

// A path split into the folder that holds its last component and that component.
struct ParentAndName {
    std::string parent;
    std::string name;
};

// Splits a path taken verbatim ("/" is the only separator). Trailing separators are ignored.
// Gives an empty name when there is no component to remove ("/", "", "x/.", "x/..").
ParentAndName split_parent(std::string_view path);

}  // namespace sysapi::posix
