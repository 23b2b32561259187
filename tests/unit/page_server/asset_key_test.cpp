#include <gtest/gtest.h>

#include <string>

#include "shell/page_server.hpp"
#include "sysapi/utf8.hpp"

namespace {

TEST(MakeAssetKey, NormalisesSeparatorsAndSegments) {
    struct Case {
        std::string path;
        std::string key;
    };
    const Case cases[] = {
        {"", "/"},
        {"/", "/"},
        {"//\\", "/"},
        {"index.html", "/index.html"},
        {"/style.css", "/style.css"},
        {"a\\b.css", "/a/b.css"},
        {"a//b/", "/a/b"},
        {"./a/./b", "/a/b"},
        {".", "/"},
        {"a/../b", "/a/../b"},
        {"../style.css", "/../style.css"},
        {"C:\\style.css", "C:/style.css"},
        {"c:style.css", "c:/style.css"},
        {"1:style.css", "/1:style.css"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::make_asset_key(c.path), c.key) << "path: " << c.path;
    }
}

TEST(Utf8Lossy, ReplacesEachInvalidSequence) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"\xE0\xA6\x9F\xE2\x80\x8D", "\xE0\xA6\x9F\xE2\x80\x8D"},  // Bengali letter, ZWJ
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC3", r},      // cut short
        {"\xE2\x80", r},  // one replacement for the whole started sequence
        {"\xE2\x80z", r + "z"},
        {"\xC0\xAF", r + r},                  // overlong
        {"\xED\xA0\x80", r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xF0\x9F\x9A\x80", "\xF0\x9F\x9A\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sysapi::utf8_lossy(c.bytes), c.text);
    }
}

}  // namespace
