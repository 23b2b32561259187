#pragma once

#include <cstdint>
#include <string_view>

namespace sysapi::posix {

// One line of /proc/PID/maps: "start-stop perms offset major:minor inode [path]".
struct MapsLine {
    std::uint64_t start = 0;
    std::uint64_t stop = 0;
    std::string_view range;  // "start-stop" as written, the name of its map_files entry
    unsigned major = 0;
    unsigned minor = 0;
    std::uint64_t inode = 0;  // 0 for a mapping of no file
    std::string_view path;    // what follows the inode, blanks trimmed ("[stack]", a file)
};

// Calls `visit` with each well-formed line of a maps text, in order; malformed lines are
// passed over.
template <typename Visit>
void for_each_maps_line(std::string_view text, Visit&& visit);

bool parse_maps_line(std::string_view line, MapsLine& out);

template <typename Visit>
void for_each_maps_line(std::string_view text, Visit&& visit) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        MapsLine parsed;
        if (parse_maps_line(line, parsed)) {
            visit(parsed);
        }
    }
}

}  // namespace sysapi::posix
