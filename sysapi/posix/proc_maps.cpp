#include "proc_maps.hpp"

#include "proc_fields.hpp"

namespace sysapi::posix {

bool parse_maps_line(std::string_view line, MapsLine& out) {
    std::string_view rest = line;
    const std::string_view range = next_field(rest);
    next_field(rest);  // permissions
    next_field(rest);  // offset
    const std::string_view device = next_field(rest);
    const std::string_view inode = next_field(rest);
    std::uint64_t major_number = 0;
    std::uint64_t minor_number = 0;
    if (!parse_pair(range, '-', 16, out.start, out.stop) ||
        !parse_pair(device, ':', 16, major_number, minor_number) ||
        !parse_number(inode, 10, out.inode)) {
        return false;
    }
    out.range = range;
    out.major = static_cast<unsigned>(major_number);
    out.minor = static_cast<unsigned>(minor_number);
    const std::size_t path_start = rest.find_first_not_of(' ');
    out.path = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
    return true;
}

}  // namespace sysapi::posix
