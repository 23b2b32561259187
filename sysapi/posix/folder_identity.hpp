#pragma once

#include <sys/types.h>

#include <cstdint>

#include "held_open_files.hpp"
#include "sysapi/result.hpp"

namespace sysapi::posix {

// What the removal needs to know of an open folder: which object it is and on which mount it
// was reached.
struct FolderIdentity {
    FileId id{};
    uid_t owner = 0;
    std::uint64_t mount_id = 0;
    bool mount_id_known = false;
    bool mount_root = false;  // the folder is the root of the mount it was reached on
};

// One statx on the open folder. Where the kernel reports neither the mount id nor the
// mount-root attribute, the mount id comes from /proc/self/fdinfo (the id mountinfo lists).
Result<FolderIdentity> identify_folder(int fd);

// True when `child`, opened by name inside `parent`, lies on another mount or file system:
// what is mounted there, a bind mount of a folder of the same file system included. Such a
// folder is never entered.
inline bool is_mount_point(const FolderIdentity& child, const FolderIdentity& parent) {
    return child.mount_root || child.id.device != parent.id.device ||
           (child.mount_id_known && parent.mount_id_known && child.mount_id != parent.mount_id);
}

}  // namespace sysapi::posix
