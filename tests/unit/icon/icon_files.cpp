#include "icon_files.hpp"

#include <png.h>

#include <fstream>
#include <iterator>

namespace icon_test {
namespace {

std::uint32_t u16_le(const Bytes& b, std::size_t at) {
    return b[at] | (std::uint32_t{b[at + 1]} << 8);
}

std::uint32_t u32_le(const Bytes& b, std::size_t at) {
    return u16_le(b, at) | (u16_le(b, at + 2) << 16);
}

std::uint32_t u32_be(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

}  // namespace

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::vector<IcoEntry>> read_ico(const Bytes& file) {
    if (file.size() < 6 || u16_le(file, 0) != 0 || u16_le(file, 2) != 1) {
        return std::nullopt;
    }
    const std::uint32_t count = u16_le(file, 4);
    if (file.size() < 6 + std::size_t{16} * count) {
        return std::nullopt;
    }
    std::vector<IcoEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + std::size_t{16} * i;
        const std::uint32_t size = u32_le(file, at + 8);
        const std::uint32_t offset = u32_le(file, at + 12);
        if (std::size_t{offset} + size > file.size()) {
            return std::nullopt;
        }
        entries.push_back({file[at], file[at + 1], file[at + 2], file[at + 3], u16_le(file, at + 4),
                           u16_le(file, at + 6),
                           Bytes(file.begin() + offset, file.begin() + offset + size)});
    }
    return entries;
}

std::vector<std::string> png_chunk_types(const Bytes& png) {
    constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(std::begin(signature), std::end(signature), png.begin())) {
        return {};
    }
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = u32_be(png, at);
        types.emplace_back(png.begin() + at + 4, png.begin() + at + 8);
        at += std::size_t{12} + length;
    }
    return types;
}

std::optional<DecodedPng> decode_png(const Bytes& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        return std::nullopt;
    }
    // The file's own header, read before libpng converts anything.
    const std::uint32_t bit_depth = png[24];
    const std::uint32_t colour_type = png[25];
    const std::uint32_t interlace = png[28];

    DecodedPng decoded;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.rgba8 = bit_depth == 8 && colour_type == 6;
    decoded.interlaced = interlace != 0;
    image.format = PNG_FORMAT_RGBA;
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return decoded;
}

}  // namespace icon_test
