#include "utf8_lossy.hpp"

#include <cstdint>

namespace shell {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// How many bytes at `at` form a valid sequence (0 when none), and in `prefix` how many form
// the longest start of one, which a replacement swallows.
std::size_t valid_length(std::string_view text, std::size_t at, std::size_t& prefix) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const std::size_t left = text.size() - at;
    const unsigned char lead = byte(0);
    prefix = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= left || !is_continuation(byte(i), i == 1 ? low : 0x80, i == 1 ? high : 0xBF)) {
            return 0;
        }
        prefix = i + 1;
    }
    return length;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t prefix = 0;
        const std::size_t length = valid_length(bytes, at, prefix);
        if (length != 0) {
            out.append(bytes.substr(at, length));
            at += length;
        } else {
            out.append(replacement);
            at += prefix;
        }
    }
    return out;
}

}  // namespace shell
