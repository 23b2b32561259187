#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace shell {

// One code point and the bytes it took.
struct DecodedChar {
    char32_t value = 0;
    std::size_t length = 0;
};

// Decodes the UTF-8 sequence at `at`; none when the bytes there are no valid sequence.
std::optional<DecodedChar> decode_utf8(std::string_view text, std::size_t at);

}  // namespace shell
