#include "posix_paths.hpp"

#include <algorithm>

namespace sysapi::posix {

std::string folder_path_for_linux(std::string_view folder) {
    std::string path(folder);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string join_entry_path(std::string_view folder, std::string_view name) {
    std::string path = folder_path_for_linux(folder);
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    path.append(name);
    return path;
}

ParentAndName split_parent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    ParentAndName parts;
    if (slash == std::string_view::npos) {
        parts.parent = ".";
        parts.name = std::string(path);
    } else {
        parts.parent = slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
        parts.name = std::string(path.substr(slash + 1));
    }
    // "." and ".." name the folder itself or its parent, never an entry of their own.
    if (parts.name == "." || parts.name == ".." || parts.name == "/") {
        parts.name.clear();
    }
    return parts;
}

}  // namespace sysapi::posix
