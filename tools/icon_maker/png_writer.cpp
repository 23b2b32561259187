/*
 * Encodes 8-bit RGBA pixels as a minimal PNG. Each row gets a leading filter byte, the rows are
 * compressed with zlib at the best level, and the result is framed after the signature as IHDR,
 * IDAT and IEND chunks. append_chunk gives every chunk its length, type, data and CRC.
 */
#include "png_writer.hpp"

#include <zlib.h>

#include <string_view>

namespace icon_maker {
namespace {

void append_chunk(Bytes& out, std::string_view type, std::span<const std::uint8_t> data) {
    append_u32_be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t type_at = out.size();
    append(out, type);
    append(out, data);
    uLong crc = crc32(0L, Z_NULL, 0);
    // The CRC covers the type and the data but not the length, hence it starts at type_at.
    crc = crc32(crc, out.data() + type_at, static_cast<uInt>(out.size() - type_at));
    append_u32_be(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::optional<Bytes> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                std::uint32_t height) {
    const std::size_t stride = std::size_t{4} * width;
    // A buffer whose size does not match the dimensions yields no PNG rather than a short image.
    if (rgba.size() != stride * height) {
        return std::nullopt;
    }
    // Every row with filter type 0: the output then depends only on the pixels and zlib.
    Bytes raw;
    // Each row takes stride + 1 bytes; a 16-pixel row is 65 bytes.
    raw.reserve((stride + 1) * height);
    for (std::uint32_t row = 0; row < height; ++row) {
        raw.push_back(0);
        append(raw, rgba.subspan(row * stride, stride));
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return std::nullopt;
    }
    packed.resize(packed_size);

    Bytes header;
    append_u32_be(header, width);
    append_u32_be(header, height);
    header.push_back(8);  // bits a channel
    header.push_back(6);  // colour type: RGBA
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering
    header.push_back(0);  // not interlaced

    constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes png(std::begin(signature), std::end(signature));
    append_chunk(png, "IHDR", header);
    append_chunk(png, "IDAT", packed);
    append_chunk(png, "IEND", {});
    return png;
}

}  // namespace icon_maker
