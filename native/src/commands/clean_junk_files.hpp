#pragma once

#include <string>

namespace native {

// Empties the temporary, Windows temporary, prefetch and update-download folders, then the
// recycle bin; answers how many entries were removed and how many could not be.
std::string clean_junk_files();

}  // namespace native
