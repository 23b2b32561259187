#include <gtest/gtest.h>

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
