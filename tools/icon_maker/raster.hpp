#pragma once

#include <cstdint>
#include <vector>

namespace icon_maker {

// The emblem as a size x size RGBA image, straight alpha, rows top-down. Each pixel is the
// mean of a grid of samples of the drawing; a pixel that comes out fully transparent is
// written as 0, 0, 0, 0.
std::vector<std::uint8_t> render_emblem(std::uint32_t size);

}  // namespace icon_maker
