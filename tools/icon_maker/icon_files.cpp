/*
 * Wraps already-encoded PNGs in the two icon container formats. make_ico writes a 6-byte header
 * and one 16-byte directory entry per image, then the PNG bytes in the same order, so each entry's
 * offset points at its own image. make_icns writes each PNG as a block whose type is followed by a
 * big-endian length, then wraps all the blocks in one outer "icns" block.
 */
#include "icon_files.hpp"

#include <string_view>

namespace icon_maker {

Bytes make_ico(std::span<const SizedPng> images) {
    constexpr std::uint32_t header_size = 6;
    constexpr std::uint32_t entry_size = 16;
    Bytes out;
    append_u16_le(out, 0);  // reserved
    append_u16_le(out, 1);  // type: icon
    append_u16_le(out, static_cast<std::uint32_t>(images.size()));
    // The first image starts after the header and the whole directory; for six images that is 6 +
    // 16 * 6 = 102.
    auto offset = static_cast<std::uint32_t>(header_size + entry_size * images.size());
    for (const SizedPng& image : images) {
        // The side is one byte, so 256 or more cannot be stored and is written as 0.
        const auto side = static_cast<std::uint8_t>(image.size >= 256 ? 0 : image.size);
        out.push_back(side);     // width
        out.push_back(side);     // height
        out.push_back(0);        // colour count
        out.push_back(0);        // reserved
        append_u16_le(out, 1);   // planes
        append_u16_le(out, 32);  // bits a pixel
        append_u32_le(out, static_cast<std::uint32_t>(image.png.size()));
        append_u32_le(out, offset);
        offset += static_cast<std::uint32_t>(image.png.size());
    }
    for (const SizedPng& image : images) {
        append(out, image.png);
    }
    return out;
}

Bytes make_icns(std::span<const IcnsEntry> entries) {
    constexpr std::uint32_t block_header = 8;  // type and length
    Bytes body;
    for (const IcnsEntry& entry : entries) {
        append(body, std::string_view(entry.type, 4));
        // The block length counts its own 8-byte header as well as the PNG.
        append_u32_be(body, static_cast<std::uint32_t>(block_header + entry.image->png.size()));
        append(body, entry.image->png);
    }
    // Not appended into an empty vector: g++ 12 at -O3 warns falsely (-Wstringop-overflow) there.
    Bytes out = {'i', 'c', 'n', 's'};
    append_u32_be(out, static_cast<std::uint32_t>(block_header + body.size()));
    append(out, body);
    return out;
}

}  // namespace icon_maker
