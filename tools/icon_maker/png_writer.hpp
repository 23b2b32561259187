#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "byte_writer.hpp"

namespace icon_maker {

// A PNG of 8-bit RGBA pixels, not interlaced, holding only IHDR, IDAT and IEND; absent when
// zlib fails. `rgba` holds 4 * width * height bytes, rows top-down.
std::optional<Bytes> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                std::uint32_t height);

}  // namespace icon_maker
