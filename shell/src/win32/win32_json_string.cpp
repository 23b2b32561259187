#include "win32_json_string.hpp"

#include "hex_digit.hpp"

namespace shell::win32 {

namespace {

bool blank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

std::optional<wchar_t> hex_unit(std::wstring_view digits) {
    if (digits.size() != 4) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const wchar_t c : digits) {
        // Only ASCII units are digits: narrowing a wider unit first could alias one.
        const int digit = c < 0x80 ? hex_digit(static_cast<char>(c)) : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<unsigned>(digit);
    }
    return static_cast<wchar_t>(value);
}

std::optional<wchar_t> simple_escape(wchar_t c) {
    switch (c) {
        case L'"':
            return L'"';
        case L'\\':
            return L'\\';
        case L'/':
            return L'/';
        case L'b':
            return L'\b';
        case L'f':
            return L'\f';
        case L'n':
            return L'\n';
        case L'r':
            return L'\r';
        case L't':
            return L'\t';
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::wstring> json_string_value(std::wstring_view json) {
    while (!json.empty() && blank(json.front())) {
        json.remove_prefix(1);
    }
    while (!json.empty() && blank(json.back())) {
        json.remove_suffix(1);
    }
    if (json.size() < 2 || json.front() != L'"' || json.back() != L'"') {
        return std::nullopt;
    }
    const std::wstring_view inside = json.substr(1, json.size() - 2);
    std::wstring value;
    value.reserve(inside.size());
    for (std::size_t at = 0; at < inside.size(); ++at) {
        const wchar_t c = inside[at];
        if (c == L'"' || c < 0x20) {
            return std::nullopt;  // an unescaped quote ends the literal early; controls are escaped
        }
        if (c != L'\\') {
            value += c;
            continue;
        }
        if (++at >= inside.size()) {
            return std::nullopt;
        }
        if (inside[at] == L'u') {
            const auto unit = hex_unit(inside.substr(at + 1, 4));
            if (!unit) {
                return std::nullopt;
            }
            value += *unit;
            at += 4;
        } else if (const auto escaped = simple_escape(inside[at])) {
            value += *escaped;
        } else {
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace shell::win32
