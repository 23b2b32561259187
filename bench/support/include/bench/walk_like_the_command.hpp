#pragma once

#include <string>

namespace bench {

// As the junk cleaner walks one folder: one snapshot of what is in use, a listing, then each
// entry removed as a file or a tree. Gives the number removed, or -1 when the folder cannot be
// listed.
int walk_like_the_command(const std::string& folder);

}  // namespace bench
