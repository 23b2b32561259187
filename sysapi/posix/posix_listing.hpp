#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sysapi/system.hpp"

namespace sysapi::posix {

// Opens a listing of the folder (a backslash in the path is a separator). Errors: an empty
// path, a missing folder, a folder that cannot be opened for listing.
Result<std::unique_ptr<FolderListing>> open_listing(std::string_view folder);

// The next entry of a listing made by open_listing; after an entry error the listing is over.
NextEntry next_listing_entry(FolderListing& listing);

// True when `fd` is the descriptor of a listing that is open now: the layer's own walk, which
// must not count as a process holding that folder open.
bool is_open_listing_descriptor(int fd);

}  // namespace sysapi::posix
