// Stands in for the rendered window icon where this build has none.
#include <array>

#include "shell/window_icon.hpp"

namespace shell {

std::span<const std::uint8_t, 4 * window_icon_size * window_icon_size> window_icon_pixels() {
    static constexpr std::array<std::uint8_t, 4 * window_icon_size * window_icon_size> pixels{};
    return pixels;
}

}  // namespace shell
