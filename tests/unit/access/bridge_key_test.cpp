#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

#include "bridge_key.hpp"
#include "shell/fatal_stop.hpp"
#include "sysapi/secure_random.hpp"

namespace {

TEST(BridgeKey, IsSixtyFourLowercaseHexDigitsNewEachTime) {
    const std::string first = shell::make_bridge_key(sysapi::fill_secure_random);
    const std::string second = shell::make_bridge_key(sysapi::fill_secure_random);
    for (const std::string& key : {first, second}) {
        EXPECT_EQ(key.size(), 64u) << key;
        EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    }
    EXPECT_NE(first, second);
}

// Sources of known bytes pin the key's text: each byte gives its high digit, then its low one,
// and between them the sources give every digit in both places.
TEST(BridgeKey, IsTheSourcesBytesInOrderEachAsTwoDigits) {
    struct Case {
        const char* name;
        shell::RandomSource fill;
        std::string key;
    };
    const auto repeated = [](const std::string& part, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            text += part;
        }
        return text;
    };
    const Case cases[] = {
        {"all zero",
         [](std::span<unsigned char> bytes) -> sysapi::Result<sysapi::Done> {
             std::fill(bytes.begin(), bytes.end(), 0x00);
             return sysapi::Done{};
         },
         repeated("00", 32)},
        {"all ones",
         [](std::span<unsigned char> bytes) -> sysapi::Result<sysapi::Done> {
             std::fill(bytes.begin(), bytes.end(), 0xFF);
             return sysapi::Done{};
         },
         repeated("ff", 32)},
        {"counting up",
         [](std::span<unsigned char> bytes) -> sysapi::Result<sysapi::Done> {
             for (std::size_t i = 0; i < bytes.size(); ++i) {
                 bytes[i] = static_cast<unsigned char>(i);
             }
             return sysapi::Done{};
         },
         "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"},
        {"every digit high and low",
         [](std::span<unsigned char> bytes) -> sysapi::Result<sysapi::Done> {
             for (std::size_t i = 0; i < bytes.size(); ++i) {
                 bytes[i] = static_cast<unsigned char>((i % 16) << 4 | (15 - i % 16));
             }
             return sysapi::Done{};
         },
         repeated("0f1e2d3c4b5a69788796a5b4c3d2e1f0", 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::make_bridge_key(c.fill), c.key) << c.name;
    }
}

TEST(BridgeKey, NoRandomSourceIsAFatalStop) {
    const auto failing = [](std::span<unsigned char>) -> sysapi::Result<sysapi::Done> {
        return sysapi::SysError{38, "getrandom"};
    };
    try {
        (void)shell::make_bridge_key(failing);
        ADD_FAILURE() << "no stop";
    } catch (const shell::FatalStop& stop) {
        EXPECT_EQ(stop.message(), "no secure random source for the bridge key");
    }
}

}  // namespace
