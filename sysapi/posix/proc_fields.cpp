#include "proc_fields.hpp"

namespace sysapi::posix {

std::string_view next_field(std::string_view& rest) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = std::string_view();
        return std::string_view();
    }
    rest.remove_prefix(start);
    const std::size_t end = rest.find(' ');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    return field;
}

bool parse_number(std::string_view text, unsigned base, std::uint64_t& out) {
    if (text.empty()) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        if (value > (UINT64_MAX - digit) / base) {
            return false;
        }
        value = value * base + digit;
    }
    out = value;
    return true;
}

bool parse_pair(std::string_view text, char separator, unsigned base, std::uint64_t& first,
                std::uint64_t& second) {
    const std::size_t at = text.find(separator);
    return at != std::string_view::npos && parse_number(text.substr(0, at), base, first) &&
           parse_number(text.substr(at + 1), base, second);
}

}  // namespace sysapi::posix
