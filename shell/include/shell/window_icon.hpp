#pragma once

#include <cstdint>
#include <span>

namespace shell {

// The default window icon: 16 x 16 RGBA pixels, straight alpha, rows top-down, rendered at
// build time from the same drawing as the executable's icon group. Constant data that lives
// as long as the process; borrow it, never copy or free it.
inline constexpr std::uint32_t window_icon_size = 16;

std::span<const std::uint8_t, 4 * window_icon_size * window_icon_size> window_icon_pixels();

}  // namespace shell
