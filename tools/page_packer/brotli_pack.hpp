#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace packer {

// One Brotli stream of the text at the highest quality, with the smallest window that holds it.
std::vector<std::uint8_t> brotli_pack(std::string_view text);

}  // namespace packer
