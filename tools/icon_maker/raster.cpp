#include "raster.hpp"

#include <algorithm>
#include <cmath>

#include "emblem.hpp"

namespace icon_maker {
namespace {

std::uint8_t to_byte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value * 255.0), 0L, 255L));
}

// Enough samples that a 16-pixel image resolves the emblem's fine strokes, and that every
// size sees at least 8 x 8 samples a pixel.
std::uint32_t samples_per_side(std::uint32_t size) {
    return std::max<std::uint32_t>(8, 256 / std::max<std::uint32_t>(size, 1));
}

}  // namespace

std::vector<std::uint8_t> render_emblem(std::uint32_t size) {
    std::vector<std::uint8_t> pixels(std::size_t{4} * size * size);
    const std::uint32_t n = samples_per_side(size);
    const double unit = emblem_extent / size;
    for (std::uint32_t row = 0; row < size; ++row) {
        for (std::uint32_t column = 0; column < size; ++column) {
            Paint sum;
            for (std::uint32_t sy = 0; sy < n; ++sy) {
                for (std::uint32_t sx = 0; sx < n; ++sx) {
                    double x = (column + (sx + 0.5) / n) * unit;
                    double y = (row + (sy + 0.5) / n) * unit;
                    Paint p = emblem_at(x, y);
                    sum.r += p.r;
                    sum.g += p.g;
                    sum.b += p.b;
                    sum.a += p.a;
                }
            }
            const double count = static_cast<double>(n) * n;
            std::uint8_t* out = &pixels[(std::size_t{row} * size + column) * 4];
            std::uint8_t alpha = to_byte(sum.a / count);
            if (alpha == 0) {
                continue;
            }
            // Back to straight alpha: the colour of what covers the pixel, whatever its cover.
            out[0] = to_byte(sum.r / sum.a);
            out[1] = to_byte(sum.g / sum.a);
            out[2] = to_byte(sum.b / sum.a);
            out[3] = alpha;
        }
    }
    return pixels;
}

}  // namespace icon_maker
