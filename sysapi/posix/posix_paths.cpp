#include "posix_paths.hpp"

#include <algorithm>
#include <array>

namespace sysapi::posix {

namespace {

// The names the junk command writes after the Windows folder, with their own separators.
constexpr std::array<std::string_view, 3> command_suffixes = {"\\Temp", "\\Prefetch",
                                                              "\\SoftwareDistribution\\Download"};

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string folder_path_for_linux(std::string_view folder) {
    std::string path(folder);
    for (const std::string_view suffix : command_suffixes) {
        if (ends_with(folder, suffix)) {
            std::replace(path.end() - static_cast<std::ptrdiff_t>(suffix.size()), path.end(), '\\',
                         '/');
            break;
        }
    }
    return path;
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    path.append(name);
    return path;
}

std::string join_entry_path(std::string_view folder, std::string_view name) {
    return join_path(folder_path_for_linux(folder), name);
}

std::string_view without_trailing_separators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

ParentAndName split_parent(std::string_view path) {
    path = without_trailing_separators(path);
    const std::size_t slash = path.rfind('/');
    std::string_view parent = ".";
    std::string_view name = path;
    if (slash != std::string_view::npos) {
        parent =
            slash == 0 ? std::string_view("/") : without_trailing_separators(path.substr(0, slash));
        name = path.substr(slash + 1);
    }
    // "." and ".." name the folder itself or its parent, never an entry of their own.
    if (name == "." || name == ".." || name == "/") {
        name = std::string_view();
    }
    return ParentAndName{std::string(parent), std::string(name)};
}

}  // namespace sysapi::posix
