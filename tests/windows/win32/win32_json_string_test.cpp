// A posted string, read back from its JSON form: what JSON.stringify escapes comes back as the
// very units it stood for, a NUL included, and anything but one string literal is no string.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "win32_json_string.hpp"

namespace {

struct Case {
    const char* name;
    std::wstring json;
    std::optional<std::wstring> value;
};

TEST(Win32JsonString, ReadsOneStringLiteral) {
    const Case cases[] = {
        {"plain", L"\"{\\\"cmd\\\":1}\"", L"{\"cmd\":1}"},
        {"blanks_around", L" \r\n\"a\"\t", L"a"},
        {"empty", L"\"\"", L""},
        {"short_escapes", L"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", L"\"\\/\b\f\n\r\t"},
        {"nul_escaped", L"\"ab\\u0000cd\"", std::wstring(L"ab\0cd", 5)},
        {"bengali", L"\"\\u09ac\x09ac\"", L"\x09ac\x09ac"},
        {"surrogate_pair", L"\"\\ud83d\\ude00\"", L"\xd83d\xde00"},
        {"lone_surrogate", L"\"\\udc00x\"", L"\xdc00x"},
        {"object", L"{\"a\":\"b\"}", std::nullopt},
        {"number", L"12", std::nullopt},
        {"unterminated", L"\"abc", std::nullopt},
        {"ends_in_escape", L"\"abc\\\"", std::nullopt},
        {"two_literals", L"\"a\"\"b\"", std::nullopt},
        {"quote_unescaped", L"\"a\"b\"", std::nullopt},
        {"raw_control", L"\"a\nb\"", std::nullopt},
        {"unknown_escape", L"\"\\x41\"", std::nullopt},
        {"short_unicode_escape", L"\"\\u12\"", std::nullopt},
        {"nothing", L"", std::nullopt},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(shell::win32::json_string_value(test.json), test.value) << test.name;
    }
}

TEST(Win32JsonString, FewestUnitsNeverExceedAStringsUnits) {
    // Six units a character at most, and the two quotes.
    EXPECT_EQ(shell::win32::fewest_string_units(0), 0u);
    EXPECT_EQ(shell::win32::fewest_string_units(2), 0u);
    EXPECT_EQ(shell::win32::fewest_string_units(3), 1u);
    EXPECT_EQ(shell::win32::fewest_string_units(8), 1u);
    EXPECT_EQ(shell::win32::fewest_string_units(9), 2u);
    EXPECT_EQ(shell::win32::fewest_string_units(6 * 100 + 2), 100u);
}

}  // namespace
