#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sysapi/result.hpp"

namespace shell {

// A glob pattern over labels: `*` any run of characters, `?` one character, `[...]` a class
// (`!` or `^` first negates, `a-z` ranges), `\` takes the next character literally. It is
// matched against the whole label, case-sensitively, per Unicode code point; separators and
// a leading dot mean nothing special.
class LabelPattern {
  public:
    struct Range {
        char32_t first;
        char32_t last;
    };
    struct Token {
        enum class Kind { literal, any_one, any_run, char_class };
        Kind kind = Kind::literal;
        char32_t literal = 0;
        bool negated = false;
        std::vector<Range> ranges;
    };

    const std::string& text() const { return text_; }
    bool matches(std::string_view label) const;

  private:
    friend struct PatternCompiler;
    std::string text_;
    std::vector<Token> tokens_;
};

struct PatternError {
    std::size_t position = 0;  // byte offset into the pattern text
    std::string message;
};

using PatternResult = sysapi::Result<LabelPattern, PatternError>;

PatternResult compile_window_pattern(std::string_view pattern);

}  // namespace shell
