#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace icon_maker {

// The C++ source that defines shell::window_icon_pixels() over the given 16 x 16 pixels.
std::string window_icon_source(std::span<const std::uint8_t> pixels);

}  // namespace icon_maker
