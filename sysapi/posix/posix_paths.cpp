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
    std::string_view parent = ".";
    std::string_view name = path;
    if (slash != std::string_view::npos) {
        parent = slash == 0 ? std::string_view("/") : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    // "." and ".." name the folder itself or its parent, never an entry of their own.
    if (name == "." || name == ".." || name == "/") {
        name = std::string_view();
    }
    return ParentAndName{std::string(parent), std::string(name)};
}

}  // namespace sysapi::posix
