#pragma once

#include <cstdint>
#include <span>

#include "byte_writer.hpp"

namespace icon_maker {

// One square picture of the emblem, already encoded as PNG.
struct SizedPng {
    std::uint32_t size;
    Bytes png;
};

// A Windows icon file whose entries are the given PNGs, in order, each recorded as 32 bits a
// pixel, one plane; a 256-pixel entry records 0 for width and height, as the format requires.
Bytes make_ico(std::span<const SizedPng> images);

// An Apple icon file: one PNG entry for each (type, picture) pair, in order.
struct IcnsEntry {
    char type[5];  // four characters and the terminator, e.g. "ic07"
    const SizedPng* image;
};
Bytes make_icns(std::span<const IcnsEntry> entries);

}  // namespace icon_maker
