#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "folder_identity.hpp"
#include "held_open_files.hpp"
#include "sysapi/result.hpp"

namespace sysapi::posix {

// The folder that holds the entry to remove, open as `fd`.
struct ParentFolder {
    int fd = -1;
    FolderIdentity identity;
    bool listing_inodes_match = false;  // d_ino of a listing of it is what stat reports
};

// What the listing said of the entry, when it is known: spares a stat.
struct EntryHint {
    unsigned char type = 0;  // DT_UNKNOWN: not known
    ino_t inode = 0;
};

// Removes the entry itself (a link as a link) from its parent. An entry that `held` says a
// process holds open fails with a sharing violation; a folder fails with EISDIR.
Status remove_file_at(const ParentFolder& parent, const std::string& name,
                      const HeldOpenFiles& held, EntryHint hint = {});

// Removes a folder entry and everything in it, depth first, never following a link and never
// entering a mount point, with a bounded number of open descriptors whatever the depth. A
// link to a folder is removed as the link; a mount point as the entry itself, when the system
// allows; anything else that is not a folder is refused with ENOTDIR. The first error stops
// the removal; what was removed stays removed. Success means the entry is gone.
Status remove_tree_at(const ParentFolder& parent, const std::string& name,
                      const HeldOpenFiles& held);

// The same for a path, its parent opened by its path.
Status remove_file(std::string_view path, const HeldOpenFiles& held);
Status remove_tree(std::string_view path, const HeldOpenFiles& held);

}  // namespace sysapi::posix
