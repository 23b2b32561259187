#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sysapi/utf8.hpp"

namespace sysapi {

// UTF-16 to UTF-8 and back, for every layer that speaks to Windows. The unit type is a
// parameter because wchar_t, Windows' unit, is 16 bits there and 32 on Linux: Windows code
// converts wchar_t text, and the same code is tested on Linux with char16_t.
template <typename Unit>
concept Utf16Unit = std::integral<Unit> && sizeof(Unit) == 2;

// What becomes of text that is not well-formed Unicode; each caller says.
enum class IllFormedText {
    // Windows names may hold a lone surrogate and must reach the system again as they came:
    // it travels both ways in its generalised three-byte UTF-8 form. Any other ill-formed
    // UTF-8 is refused, since no name is made of it; so is a pair of surrogates in that form.
    keep_surrogates,
    // Replaced by U+FFFD both ways (an ill-formed UTF-8 sequence by its longest start, as
    // utf8_lossy does): what pages and people are given is well-formed, and nothing is refused.
    replace,
};

namespace utf16_detail {

inline bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

inline void append_utf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// ED A0..BF 80..BF at `at`: a surrogate in its generalised form, which decode_utf8 refuses.
inline std::optional<char32_t> generalised_surrogate(std::string_view text, std::size_t at) {
    if (text.size() - at < 3) {
        return std::nullopt;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (byte(0) != 0xED || byte(1) < 0xA0 || byte(1) > 0xBF || (byte(2) & 0xC0) != 0x80) {
        return std::nullopt;
    }
    return 0xD000 | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

template <Utf16Unit Unit>
void append_utf16(std::basic_string<Unit>& out, char32_t point) {
    if (point < 0x10000) {
        out += static_cast<Unit>(point);
    } else {
        point -= 0x10000;
        out += static_cast<Unit>(0xD800 + (point >> 10));
        out += static_cast<Unit>(0xDC00 + (point & 0x3FF));
    }
}

}  // namespace utf16_detail

template <Utf16Unit Unit>
std::string utf8_from_utf16(std::basic_string_view<Unit> text, IllFormedText policy) {
    using namespace utf16_detail;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t point = static_cast<char16_t>(text[i]);
        if (is_high_surrogate(point) && i + 1 < text.size() &&
            is_low_surrogate(static_cast<char16_t>(text[i + 1]))) {
            const char32_t low = static_cast<char16_t>(text[++i]);
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
        } else if ((is_high_surrogate(point) || is_low_surrogate(point)) &&
                   policy == IllFormedText::replace) {
            point = 0xFFFD;
        }
        append_utf8(out, point);
    }
    return out;
}

// Nothing only when the policy refuses the text; with IllFormedText::replace always a value.
template <Utf16Unit Unit>
std::optional<std::basic_string<Unit>> utf16_from_utf8(std::string_view text,
                                                       IllFormedText policy) {
    using namespace utf16_detail;
    std::basic_string<Unit> out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = decode_utf8(text, at);
        if (step.valid) {
            append_utf16(out, step.value);
            at += step.length;
        } else if (policy == IllFormedText::replace) {
            out += static_cast<Unit>(0xFFFD);
            at += step.length;
        } else if (const auto surrogate = generalised_surrogate(text, at)) {
            // A high and a low surrogate side by side would read as the pair's one code point,
            // which goes back to UTF-8 in four bytes: the pair is refused in this form, as the
            // code point is in standard UTF-8.
            if (is_low_surrogate(*surrogate) && !out.empty() &&
                is_high_surrogate(static_cast<char16_t>(out.back()))) {
                return std::nullopt;
            }
            out += static_cast<Unit>(*surrogate);
            at += 3;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// True when the text holds no lone surrogate.
template <Utf16Unit Unit>
bool is_well_formed_utf16(std::basic_string_view<Unit> text) {
    using namespace utf16_detail;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = static_cast<char16_t>(text[i]);
        if (is_high_surrogate(unit)) {
            if (i + 1 >= text.size() || !is_low_surrogate(static_cast<char16_t>(text[i + 1]))) {
                return false;
            }
            ++i;
        } else if (is_low_surrogate(unit)) {
            return false;
        }
    }
    return true;
}

}  // namespace sysapi
