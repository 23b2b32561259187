#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sysapi/utf16.hpp"

namespace {

using sysapi::IllFormedText;

constexpr char16_t lone_high = 0xD800;
constexpr char16_t lone_low = 0xDC00;
const std::string replacement = "\xEF\xBF\xBD";
const std::u16string bengali = u"\u09AC\u09BE\u0982\u09B2\u09BE";
const std::string bengali_utf8 = "\xE0\xA6\xAC\xE0\xA6\xBE\xE0\xA6\x82\xE0\xA6\xB2\xE0\xA6\xBE";

struct ToUtf8Case {
    const char* name;
    std::u16string utf16;
    std::string kept;      // with IllFormedText::keep_surrogates
    std::string replaced;  // with IllFormedText::replace
};

TEST(Utf16ToUtf8, LoneSurrogatesAreKeptOrReplacedAsTheCallerSays) {
    const ToUtf8Case cases[] = {
        {"empty", u"", "", ""},
        {"bengali", bengali, bengali_utf8, bengali_utf8},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"nul", std::u16string(u"a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
        {"lone_high",
         {u'a', lone_high, u'b'},
         "a\xED\xA0\x80"
         "b",
         "a" + replacement + "b"},
        {"lone_low_at_end", {u'a', lone_low}, "a\xED\xB0\x80", "a" + replacement},
        {"low_before_high",
         {lone_low, lone_high},
         "\xED\xB0\x80\xED\xA0\x80",
         replacement + replacement},
    };
    for (const ToUtf8Case& c : cases) {
        EXPECT_EQ(sysapi::utf8_from_utf16<char16_t>(c.utf16, IllFormedText::keep_surrogates),
                  c.kept)
            << c.name;
        EXPECT_EQ(sysapi::utf8_from_utf16<char16_t>(c.utf16, IllFormedText::replace), c.replaced)
            << c.name;
        EXPECT_EQ(sysapi::is_well_formed_utf16<char16_t>(c.utf16), c.kept == c.replaced) << c.name;
    }
}

struct ToUtf16Case {
    const char* name;
    std::string utf8;
    std::optional<std::u16string> kept;  // with IllFormedText::keep_surrogates
    std::u16string replaced;             // with IllFormedText::replace
};

TEST(Utf8ToUtf16, IllFormedBytesAreRefusedOrReplacedAsTheCallerSays) {
    const ToUtf16Case cases[] = {
        {"empty", "", u"", u""},
        {"bengali", bengali_utf8, bengali, bengali},
        {"four_bytes", "\xF0\x9F\x98\x80", u"\U0001F600", u"\U0001F600"},
        {"generalised_surrogate", "a\xED\xA0\x80", std::u16string{u'a', lone_high},
         u"a\uFFFD\uFFFD\uFFFD"},
        // A pair written as two generalised surrogates is the four-byte form's code point
        // spelt another way, and only the four-byte form would come back.
        {"generalised_pair", "\xED\xA0\xBD\xED\xB8\x80", std::nullopt,
         u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"generalised_pair_after_text", "ok\xED\xA0\x80\xED\xB0\x80", std::nullopt,
         u"ok\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"generalised_low_then_high", "\xED\xB0\x80\xED\xA0\x80",
         std::u16string{lone_low, lone_high}, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"generalised_high_text_low", "\xED\xA0\x80x\xED\xB0\x80",
         std::u16string{lone_high, u'x', lone_low}, u"\uFFFD\uFFFD\uFFFDx\uFFFD\uFFFD\uFFFD"},
        {"generalised_high_then_four_bytes", "\xED\xA0\x80\xF0\x9F\x98\x80",
         std::u16string{lone_high, 0xD83D, 0xDE00}, u"\uFFFD\uFFFD\uFFFD\U0001F600"},
        {"four_bytes_then_generalised_low", "\xF0\x9F\x98\x80\xED\xB0\x80",
         std::u16string{0xD83D, 0xDE00, lone_low}, u"\U0001F600\uFFFD\uFFFD\uFFFD"},
        {"stray_continuation",
         "a\x80"
         "b",
         std::nullopt, u"a\uFFFDb"},
        {"overlong", "\xE0\x80\xAF", std::nullopt, u"\uFFFD\uFFFD\uFFFD"},
        {"past_the_last_point", "\xF4\x90\x80\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut_short", "ok\xE0\xA6", std::nullopt, u"ok\uFFFD"},
        {"cut_short_surrogate", "\xED\xA0", std::nullopt, u"\uFFFD\uFFFD"},
        {"never_a_lead", "\xFF", std::nullopt, u"\uFFFD"},
    };
    for (const ToUtf16Case& c : cases) {
        const auto kept = sysapi::utf16_from_utf8<char16_t>(c.utf8, IllFormedText::keep_surrogates);
        EXPECT_EQ(kept, c.kept) << c.name;
        if (kept) {
            EXPECT_EQ(sysapi::utf8_from_utf16<char16_t>(*kept, IllFormedText::keep_surrogates),
                      c.utf8)
                << c.name << ": what is taken comes back as it came";
        }
        EXPECT_EQ(sysapi::utf16_from_utf8<char16_t>(c.utf8, IllFormedText::replace), c.replaced)
            << c.name;
    }
}

TEST(Utf16RoundTrip, KeptSurrogatesComeBackAsTheyWent) {
    for (const std::u16string& text :
         {bengali, std::u16string{lone_high}, std::u16string{u'x', lone_low, lone_high, u'y'}}) {
        const std::string utf8 =
            sysapi::utf8_from_utf16<char16_t>(text, IllFormedText::keep_surrogates);
        EXPECT_EQ(sysapi::utf16_from_utf8<char16_t>(utf8, IllFormedText::keep_surrogates), text);
    }
    EXPECT_EQ(sysapi::utf16_from_utf8<char16_t>(
                  sysapi::utf8_from_utf16<char16_t>(bengali, IllFormedText::replace),
                  IllFormedText::replace),
              bengali);
}

}  // namespace
