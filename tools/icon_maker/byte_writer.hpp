/*
 * Helpers that append raw bytes, text and fixed-width integers to a growing byte vector. The PNG
 * and icon writers build their binary formats with them.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace icon_maker {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Only the low 16 bits are written, least significant byte first: 0x1234 gives 34 12.
inline void append_u16_le(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void append_u32_le(Bytes& out, std::uint32_t value) {
    append_u16_le(out, value & 0xFFFF);
    append_u16_le(out, value >> 16);
}

// Most significant byte first: 0x00000010 gives 00 00 00 10.
inline void append_u32_be(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace icon_maker
