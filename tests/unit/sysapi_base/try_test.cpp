#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sysapi/try.hpp"

namespace {

using sysapi::Result;
using sysapi::Status;
using sysapi::SysError;

// Each call is recorded, so a test sees both what ran after a step and how often a step ran.
struct Steps {
    std::vector<std::string> ran;

    Result<std::string> name(bool fails) {
        ran.push_back("name");
        if (fails) {
            return SysError{2, "name"};
        }
        return std::string("junk");
    }
    Status check(bool fails) {
        ran.push_back("check");
        if (fails) {
            return SysError{5, "check"};
        }
        return sysapi::success();
    }

    Result<std::size_t> measure(bool name_fails, bool check_fails) {
        SYSAPI_TRY_BIND(const std::string named, name(name_fails));
        SYSAPI_TRY(check(check_fails));
        ran.push_back("measure");
        return named.size();
    }
};

TEST(SysapiTry, ReturnsTheFirstErrorAtOnceAndOtherwiseGoesOnWithTheValue) {
    struct Case {
        const char* name;
        bool name_fails;
        bool check_fails;
        std::vector<std::string> ran;
        std::optional<SysError> error;
    };
    const Case cases[] = {
        {"both succeed", false, false, {"name", "check", "measure"}, std::nullopt},
        {"bound step fails", true, false, {"name"}, SysError{2, "name"}},
        {"status step fails", false, true, {"name", "check"}, SysError{5, "check"}},
    };
    for (const Case& c : cases) {
        Steps steps;
        const Result<std::size_t> measured = steps.measure(c.name_fails, c.check_fails);
        EXPECT_EQ(steps.ran, c.ran) << c.name;
        ASSERT_EQ(measured.ok(), !c.error) << c.name;
        if (c.error) {
            EXPECT_EQ(measured.error(), *c.error) << c.name;
        } else {
            EXPECT_EQ(measured.value(), 4u) << c.name;
        }
    }
}

}  // namespace
