#include "unix_sockets.hpp"

namespace sysapi::posix {

namespace {

// "Num RefCount Protocol Flags Type St Inode": the fields before the path.
constexpr int fields_before_path = 7;

}  // namespace

std::vector<std::string> bound_socket_paths(std::string_view text) {
    std::vector<std::string> paths;
    bool header = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (header) {
            header = false;
            continue;
        }
        int fields = 0;
        while (fields < fields_before_path) {
            const std::size_t start = line.find_first_not_of(' ');
            if (start == std::string_view::npos) {
                break;
            }
            line.remove_prefix(start);
            const std::size_t stop = line.find(' ');
            line = stop == std::string_view::npos ? std::string_view() : line.substr(stop);
            ++fields;
        }
        // One blank, then the path as it was bound, blanks and all.
        if (fields == fields_before_path && line.size() > 1 && line.front() == ' ' &&
            line[1] == '/') {
            paths.emplace_back(line.substr(1));
        }
    }
    return paths;
}

}  // namespace sysapi::posix
