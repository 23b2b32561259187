#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sysapi::posix {

// One line of /proc/PID/mountinfo: "id parent major:minor root mount-point options
// [optional fields] - type source super-options", the paths unescaped.
struct MountinfoLine {
    std::uint64_t id = 0;
    std::uint64_t parent = 0;
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;         // the folder of its file system that the mount shows
    std::string mount_point;  // where, from the reading process's root
    std::string type;         // the file system type
};

// The well-formed lines of a mountinfo text, in order; malformed lines are passed over.
std::vector<MountinfoLine> parse_mountinfo(std::string_view text);

// The mount id a mountinfo text begins with, or 0; all that is needed to tell which namespace
// a process is in, since a mount belongs to one namespace only.
std::uint64_t first_mount_id(std::string_view text);

}  // namespace sysapi::posix
