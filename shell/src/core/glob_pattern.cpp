#include <utility>

#include "shell/label_pattern.hpp"
#include "sysapi/try.hpp"
#include "sysapi/utf8.hpp"

namespace shell {

namespace {

// Bytes of a label that are no valid UTF-8 become values no pattern character can take, so
// only `?` and `*` match them.
constexpr char32_t invalid_byte_base = 0x110000;

std::vector<char32_t> decode_label(std::string_view label) {
    std::vector<char32_t> chars;
    chars.reserve(label.size());
    for (std::size_t at = 0; at < label.size();) {
        if (const sysapi::Utf8Step decoded = sysapi::decode_utf8(label, at); decoded.valid) {
            chars.push_back(decoded.value);
            at += decoded.length;
        } else {
            chars.push_back(invalid_byte_base + static_cast<unsigned char>(label[at]));
            ++at;
        }
    }
    return chars;
}

bool token_takes(const LabelPattern::Token& token, char32_t c) {
    using Kind = LabelPattern::Token::Kind;
    switch (token.kind) {
        case Kind::literal:
            return token.literal == c;
        case Kind::any_one:
            return true;
        case Kind::char_class: {
            bool inside = false;
            for (const auto& range : token.ranges) {
                if (c >= range.first && c <= range.last) {
                    inside = true;
                    break;
                }
            }
            return inside != token.negated;
        }
        case Kind::any_run:
            break;
    }
    return false;
}

}  // namespace

struct PatternCompiler {
    std::string_view text;
    std::size_t at = 0;

    PatternError error(std::size_t position, std::string message) const {
        return PatternError{position, std::move(message)};
    }

    sysapi::Utf8Step next_char() const { return sysapi::decode_utf8(text, at); }

    PatternResult compile() {
        LabelPattern pattern;
        pattern.text_ = std::string(text);
        while (at < text.size()) {
            const auto c = next_char();
            if (!c.valid) {
                return error(at, "invalid UTF-8 in pattern");
            }
            LabelPattern::Token token;
            switch (c.value) {
                case U'*':
                    at += c.length;
                    if (!pattern.tokens_.empty() &&
                        pattern.tokens_.back().kind == LabelPattern::Token::Kind::any_run) {
                        continue;
                    }
                    token.kind = LabelPattern::Token::Kind::any_run;
                    break;
                case U'?':
                    at += c.length;
                    token.kind = LabelPattern::Token::Kind::any_one;
                    break;
                case U'[': {
                    SYSAPI_TRY_BIND(token, parse_class());
                    break;
                }
                case U'\\': {
                    const std::size_t escape_at = at;
                    at += c.length;
                    if (at >= text.size()) {
                        return error(escape_at, "dangling escape at end of pattern");
                    }
                    const auto escaped = next_char();
                    if (!escaped.valid) {
                        return error(at, "invalid UTF-8 in pattern");
                    }
                    at += escaped.length;
                    token.literal = escaped.value;
                    break;
                }
                default:
                    at += c.length;
                    token.literal = c.value;
                    break;
            }
            pattern.tokens_.push_back(std::move(token));
        }
        return pattern;
    }

    sysapi::Result<LabelPattern::Token, PatternError> parse_class() {
        const std::size_t open_at = at;
        ++at;  // '['
        LabelPattern::Token token;
        token.kind = LabelPattern::Token::Kind::char_class;
        if (at < text.size() && (text[at] == '!' || text[at] == '^')) {
            token.negated = true;
            ++at;
        }
        bool first = true;
        while (true) {
            if (at >= text.size()) {
                return error(open_at, "unclosed character class");
            }
            if (text[at] == ']' && !first) {
                ++at;
                return token;
            }
            first = false;
            SYSAPI_TRY_BIND(const char32_t low, class_char());
            char32_t high = low;
            if (at + 1 < text.size() && text[at] == '-' && text[at + 1] != ']') {
                const std::size_t range_at = at;
                ++at;
                SYSAPI_TRY_BIND(high, class_char());
                if (high < low) {
                    return error(range_at, "character range out of order");
                }
            }
            token.ranges.push_back({low, high});
        }
    }

    sysapi::Result<char32_t, PatternError> class_char() {
        if (text[at] == '\\') {
            if (at + 1 >= text.size()) {
                return error(at, "dangling escape at end of pattern");
            }
            ++at;
        }
        const auto c = next_char();
        if (!c.valid) {
            return error(at, "invalid UTF-8 in pattern");
        }
        at += c.length;
        return c.value;
    }
};

PatternResult compile_window_pattern(std::string_view pattern) {
    return PatternCompiler{pattern}.compile();
}

bool LabelPattern::matches(std::string_view label) const {
    using Kind = Token::Kind;
    const std::vector<char32_t> chars = decode_label(label);
    std::size_t t = 0;
    std::size_t c = 0;
    // Where the last `*` stood and how far it has swallowed: the one point to retry from.
    std::size_t star_token = tokens_.size();
    std::size_t star_char = 0;
    while (c < chars.size()) {
        if (t < tokens_.size() && tokens_[t].kind == Kind::any_run) {
            star_token = t++;
            star_char = c;
        } else if (t < tokens_.size() && token_takes(tokens_[t], chars[c])) {
            ++t;
            ++c;
        } else if (star_token < tokens_.size()) {
            t = star_token + 1;
            c = ++star_char;
        } else {
            return false;
        }
    }
    while (t < tokens_.size() && tokens_[t].kind == Kind::any_run) {
        ++t;
    }
    return t == tokens_.size();
}

}  // namespace shell
