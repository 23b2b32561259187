#include <gtest/gtest.h>

#include <string>

#include "sysapi/utf8.hpp"

namespace {

struct StepCase {
    std::string bytes;
    bool valid;
    std::size_t length;  // of the first step
    char32_t value;      // when valid
};

const StepCase step_cases[] = {
    {"a", true, 1, U'a'},
    {"\xC2\xA9", true, 2, U'\u00A9'},
    {"\xE0\xA6\xB8", true, 3, U'\u09B8'},
    {"\xED\x9F\xBF", true, 3, U'\uD7FF'},
    {"\xEE\x80\x80", true, 3, U'\uE000'},
    {"\xEF\xBF\xBF", true, 3, U'\uFFFF'},
    {"\xF0\x9F\x98\x80", true, 4, U'\U0001F600'},
    {"\xF4\x8F\xBF\xBF", true, 4, U'\U0010FFFF'},
    // Never a lead, or a lead whose second byte falls outside its narrowed range.
    {"\x80", false, 1, 0},
    {"\xC0\xAF", false, 1, 0},
    {"\xC1\xBF", false, 1, 0},
    {"\xE0\x9F\xBF", false, 1, 0},
    {"\xED\xA0\x80", false, 1, 0},
    {"\xED\xBF\xBF", false, 1, 0},
    {"\xF0\x8F\xBF\xBF", false, 1, 0},
    {"\xF4\x90\x80\x80", false, 1, 0},
    {"\xF5\x80\x80\x80", false, 1, 0},
    {"\xFF", false, 1, 0},
    // A good start cut short: the replacement stands for all of it.
    {"\xE0\xA6", false, 2, 0},
    {"\xF0\x9F\x98", false, 3, 0},
    {"\xF0\x9F\x98"
     "A",
     false, 3, 0},
    {"\xC2"
     "A",
     false, 1, 0},
};

TEST(Utf8Decode, EachSequenceIsTakenOrMeasuredByItsLongestStart) {
    for (const StepCase& c : step_cases) {
        const sysapi::Utf8Step step = sysapi::decode_utf8(c.bytes, 0);
        EXPECT_EQ(step.valid, c.valid) << testing::PrintToString(c.bytes);
        EXPECT_EQ(step.length, c.length) << testing::PrintToString(c.bytes);
        if (c.valid) {
            EXPECT_EQ(step.value, c.value) << testing::PrintToString(c.bytes);
            EXPECT_TRUE(sysapi::is_valid_utf8(c.bytes));
            EXPECT_EQ(sysapi::utf8_lossy(c.bytes), c.bytes);
        } else {
            EXPECT_FALSE(sysapi::is_valid_utf8(c.bytes)) << testing::PrintToString(c.bytes);
        }
    }
}

// Long runs of ASCII are checked eight bytes at a time, so each sequence is tried at every place
// in such a run, and cut short by the text's end there too.
TEST(Utf8Decode, EverySequenceIsJudgedAlikeAtEveryPlaceInALongText) {
    for (const StepCase& c : step_cases) {
        for (std::size_t before = 0; before <= 16; ++before) {
            for (const std::size_t after : {std::size_t{0}, std::size_t{16}}) {
                const std::string text =
                    std::string(before, 'a') + c.bytes + std::string(after, 'z');
                const std::string where =
                    testing::PrintToString(c.bytes) + " after " + std::to_string(before) + " bytes";
                EXPECT_EQ(sysapi::is_valid_utf8(text), c.valid) << where;
                EXPECT_EQ(sysapi::is_valid_utf8(text), sysapi::utf8_lossy(text) == text) << where;
            }
        }
    }
}

TEST(Utf8Decode, DecodesInTheMiddleOfATextAndRepairsWholeTexts) {
    const std::string text = "x\xE0\xA6\xB8y";
    EXPECT_EQ(sysapi::decode_utf8(text, 1).value, U'\u09B8');
    EXPECT_EQ(sysapi::decode_utf8(text, 4).value, U'y');
    EXPECT_TRUE(sysapi::is_valid_utf8(""));

    EXPECT_EQ(sysapi::utf8_lossy("a\xF0\x9F\x98"
                                 "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(sysapi::utf8_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(sysapi::utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(sysapi::utf8_lossy("ok\xE0\xA6"), "ok\xEF\xBF\xBD");
}

}  // namespace
