#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace icon_test {

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path);

// One entry of an icon file's directory, with the bytes of its image.
struct IcoEntry {
    std::uint32_t width, height;  // as recorded: 0 stands for 256
    std::uint32_t colour_count, reserved, planes, bits_per_pixel;
    Bytes image;
};

// The entries of an icon file, or absent when it is not one or an entry lies outside it.
std::optional<std::vector<IcoEntry>> read_ico(const Bytes& file);

// The chunk types of a PNG in file order; empty when the signature is missing.
std::vector<std::string> png_chunk_types(const Bytes& png);

struct DecodedPng {
    std::uint32_t width = 0, height = 0;
    bool rgba8 = false;  // 8 bits a channel, colour type RGBA
    bool interlaced = false;
    Bytes pixels;  // RGBA, rows top-down
};

// Decoded with libpng; absent when libpng refuses the data.
std::optional<DecodedPng> decode_png(const Bytes& png);

}  // namespace icon_test
