#include <gtest/gtest.h>

#include "shell/label_pattern.hpp"

namespace {

struct MatchCase {
    const char* pattern;
    const char* label;
    bool matches;
};

const MatchCase match_cases[] = {
    {"main", "main", true},
    {"main", "Main", false},
    {"main", "MAIN", false},
    {"main", "main2", false},
    {"main", "mai", false},
    {"main", "", false},
    {"main", " main", false},
    {"*", "", true},
    {"*", "a/b/.c", true},
    {"main-*", "main-", true},
    {"main-*", "main-settings", true},
    {"main-*", "main", false},
    {"*/*", "a/b", true},
    {"a*b*c", "axxbyyc", true},
    {"a*b*c", "axxbyyd", false},
    {"a*c", "abcbc", true},
    {"?", "é", true},
    {"?", "ab", false},
    {".*", ".hidden", true},
    {"*", ".hidden", true},
    {"[abc]x", "bx", true},
    {"[!abc]x", "bx", false},
    {"[!abc]x", "dx", true},
    {"[a-c]", "c", true},
    {"[a-c]", "d", false},
    {"[]]", "]", true},
    {"\\*", "*", true},
    {"\\*", "a", false},
    {"w[0-9]", "w7", true},
};

TEST(GlobPattern, MatchesWholeLabelsCaseSensitively) {
    for (const auto& c : match_cases) {
        auto result = shell::compile_window_pattern(c.pattern);
        ASSERT_TRUE(result.ok()) << c.pattern;
        const auto& pattern = result.value();
        EXPECT_EQ(pattern.text(), c.pattern);
        EXPECT_EQ(pattern.matches(c.label), c.matches) << c.pattern << " ~ " << c.label;
    }
}

struct ErrorCase {
    const char* pattern;
    std::size_t position;
};

const ErrorCase error_cases[] = {
    {"main[", 4}, {"[abc", 0}, {"ab\\", 2}, {"[z-a]", 2}, {"ma\xffin", 2},
};

TEST(GlobPattern, RefusesMalformedPatternsWithTheirPosition) {
    for (const auto& c : error_cases) {
        auto result = shell::compile_window_pattern(c.pattern);
        ASSERT_FALSE(result.ok()) << c.pattern;
        const auto& error = result.error();
        EXPECT_EQ(error.position, c.position) << c.pattern;
        EXPECT_FALSE(error.message.empty());
    }
}

}  // namespace
