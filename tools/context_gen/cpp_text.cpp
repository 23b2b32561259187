#include "cpp_text.hpp"

#include <cstdio>

namespace context_gen {

std::string cpp_string(std::string_view bytes) {
    std::string literal = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += c;
        } else if (byte >= 0x20 && byte < 0x7F && c != '?') {
            literal += c;
        } else {
            // Octal takes at most three digits, so a following digit cannot join the escape;
            // '?' is escaped too so no trigraph can form.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            literal += escape;
        }
    }
    literal += '"';
    return literal;
}

std::string cpp_view(std::string_view bytes) {
    return "std::string_view(" + cpp_string(bytes) + ", " + std::to_string(bytes.size()) + ")";
}

std::string cpp_owned(std::string_view bytes) {
    return "std::string(" + cpp_string(bytes) + ", " + std::to_string(bytes.size()) + ")";
}

std::string cpp_double(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    std::string literal = text;
    if (literal.find_first_of(".eEn") == std::string::npos) {
        literal += ".0";
    }
    return literal;
}

}  // namespace context_gen
