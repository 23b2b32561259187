#pragma once

#include <string>
#include <string_view>

namespace shell {

// The bytes as UTF-8, each invalid sequence (its longest valid-looking start) replaced by
// U+FFFD. Valid text comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace shell
