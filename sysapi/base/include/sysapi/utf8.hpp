#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sysapi {

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing past
// U+10FFFF. (Windows names are another matter: utf16.hpp can carry their lone surrogates on
// purpose.)

// One step of decoding. For a well-formed sequence: its code point and its length. For bytes
// that begin none: `length` counts the longest start of a sequence there (at least 1), which
// is what one replacement character stands for.
struct Utf8Step {
    char32_t value = 0;
    std::size_t length = 0;
    bool valid = false;
};

// Decodes the sequence that begins at `at`, which must lie inside the text.
inline Utf8Step decode_utf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t value = 0;
    // Bounds of the second byte, narrowed for the leads whose range would otherwise admit an
    // overlong form, a surrogate or a value past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {0, 1, false};
    }
    const std::size_t left = text.size() - at;
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= left || byte(i) < (i == 1 ? low : 0x80) || byte(i) > (i == 1 ? high : 0xBF)) {
            return {0, i, false};
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    return {value, length, true};
}

inline bool is_valid_utf8(std::string_view text) {
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    for (std::size_t at = 0; at < text.size();) {
        // Runs of ASCII, most of any page, are passed over eight bytes at a time.
        if (text.size() - at >= sizeof(std::uint64_t)) {
            std::uint64_t chunk = 0;
            std::memcpy(&chunk, text.data() + at, sizeof chunk);
            if ((chunk & high_bits) == 0) {
                at += sizeof chunk;
                continue;
            }
        }
        const Utf8Step step = decode_utf8(text, at);
        if (!step.valid) {
            return false;
        }
        at += step.length;
    }
    return true;
}

// The bytes as UTF-8, each ill-formed sequence (its longest start) replaced by U+FFFD.
// Well-formed text comes back unchanged.
inline std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Step step = decode_utf8(bytes, at);
        if (step.valid) {
            out.append(bytes.substr(at, step.length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        at += step.length;
    }
    return out;
}

}  // namespace sysapi
