#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "folder_identity.hpp"
#include "sysapi/system.hpp"

namespace sysapi::posix {

// Opens a listing of the folder (see folder_path_for_linux for its separators). Errors: an
// empty or relative path, a missing folder, a folder that cannot be opened for listing.
Result<std::unique_ptr<FolderListing>> open_listing(std::string_view folder);

// The next entry of a listing made by open_listing; after an entry error the listing is over.
NextEntry next_listing_entry(FolderListing& listing);

// An entry of a folder that a listing holds open now, found by the path entry_path gave for
// it. Removals and look-ups go through `folder_fd`, the descriptor the folder was listed
// with, so a path changed after the listing cannot lead them anywhere else.
struct ListedEntry {
    int folder_fd = -1;
    const FolderIdentity* folder = nullptr;  // valid while the listing is open
    bool listing_inodes_match = false;       // d_ino of the listing is what stat reports
    std::string name;
    // Of the entry when it is the one the listing gave last, else DT_UNKNOWN and 0.
    unsigned char type = 0;
    ino_t inode = 0;
};

std::optional<ListedEntry> find_listed_entry(std::string_view path);

// True when `fd` is the descriptor of a listing that is open now: the layer's own walk, which
// must not count as a process holding that folder open.
bool is_open_listing_descriptor(int fd);

// File systems whose listings give the same inode number as stat, so the held-open check
// needs no stat per entry.
bool listing_inodes_match_stat(int folder_fd);

}  // namespace sysapi::posix
