#include <pthread.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "context_creation.hpp"
#include "run_on_thread.hpp"
#include "shell/fatal_stop.hpp"

namespace {

struct SeenOnThread {
    std::string name;
    std::size_t stack_size = 0;
};

TEST(ContextThread, RunsOnceOnANamedThreadWithAnExplicit8MiBStack) {
    int runs = 0;
    auto outcome =
        native::run_on_named_thread<SeenOnThread>(native::context_thread_settings(), [&runs]() {
            ++runs;
            SeenOnThread seen;
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            seen.name = name;
            pthread_attr_t attributes;
            pthread_getattr_np(pthread_self(), &attributes);
            pthread_attr_getstacksize(&attributes, &seen.stack_size);
            pthread_attr_destroy(&attributes);
            return seen;
        });
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(outcome.value());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(outcome.value()->stack_size, 8u * 1024 * 1024);
    EXPECT_EQ(outcome.value()->name, std::string(native::context_thread_name).substr(0, 15));
}

TEST(ContextThread, AFatalStopEndsOnlyThatThreadWithAReportNamingIt) {
    const std::function<int()> failures[] = {
        []() -> int { throw shell::FatalStop("version text does not parse"); },
        []() -> int { throw std::runtime_error("version text does not parse"); },
    };
    for (const auto& failure : failures) {
        testing::internal::CaptureStderr();
        auto outcome = native::run_on_named_thread<int>(native::context_thread_settings(), failure);
        const std::string report = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome.value());
        EXPECT_NE(report.find("thread 'generated app context creation'"), std::string::npos)
            << report;
        EXPECT_NE(report.find("version text does not parse"), std::string::npos) << report;
    }
}

TEST(ContextThread, AThreadTheSystemRefusesIsAnErrorAndTheWorkNeverRuns) {
    bool ran = false;
    // A stack below the system's minimum is refused before any thread exists.
    auto outcome = native::run_on_named_thread<int>(sysapi::ThreadSettings{"tiny", 1}, [&ran] {
        ran = true;
        return 0;
    });
    EXPECT_FALSE(outcome);
    EXPECT_FALSE(ran);
}

}  // namespace
