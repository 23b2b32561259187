#pragma once

#include <string>

namespace native {

// Empties the working set of every process that can be opened; answers how many were trimmed.
std::string optimize_ram();

}  // namespace native
