#include <gtest/gtest.h>

#include "shell/version.hpp"

namespace {

TEST(ParseVersion, ReadsSemanticVersions) {
    const std::pair<const char*, shell::Version> cases[] = {
        {"0.1.0", {0, 1, 0, {}, {}}},
        {"1.2.3", {1, 2, 3, {}, {}}},
        {"10.20.30-alpha.1", {10, 20, 30, {"alpha", "1"}, {}}},
        {"1.0.0-rc.1+build.5", {1, 0, 0, {"rc", "1"}, {"build", "5"}}},
        {"1.0.0+001", {1, 0, 0, {}, {"001"}}},
        {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, {}, {}}},
    };
    for (const auto& [text, expected] : cases) {
        auto result = shell::parse_version(text);
        ASSERT_TRUE(result.ok()) << text;
        EXPECT_EQ(result.value(), expected) << text;
    }
}

TEST(ParseVersion, RefusesWhatIsNoSemanticVersion) {
    const char* cases[] = {
        "",       "1",      "1.2",        "1.2.3.4",   "01.2.3",
        "1.2.x",  "1.2.3-", "1.2.3-a..b", "1.2.3-01",  "1.2.3+",
        "v1.2.3", " 1.2.3", "1.2.3 ",     "1.2.3-a_b", "18446744073709551616.0.0",
    };
    for (const char* text : cases) {
        auto result = shell::parse_version(text);
        ASSERT_FALSE(result.ok()) << "'" << text << "'";
        EXPECT_FALSE(result.error().message.empty());
    }
}

}  // namespace
