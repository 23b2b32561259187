#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "commands/format_text.hpp"
#include "commands/optimize_ram.hpp"
#include "commands/result_templates.hpp"
#include "fake_system.hpp"

namespace {

std::string ram_answer(int trimmed) {
    return native::format_text(native::ram_result_template, {trimmed});
}

TEST(OptimizeRam, ListingFailureAnswersZero) {
    test::FakeSystem fake;
    fake.enum_fails = true;
    fake.processes = {4, 8};
    sysapi::SystemOverride use_fake(fake);

    EXPECT_EQ(native::optimize_ram(), ram_answer(0));
    EXPECT_EQ(fake.log, std::vector<std::string>{"EnumProcesses 8192"});
}

TEST(OptimizeRam, CountsOnlyTrimmedProcessesAndClosesEveryHandle) {
    test::FakeSystem fake;
    fake.processes = {4, 100, 200, 300};
    fake.cannot_open = {100};  // ended between the listing and the open
    fake.trim_fails = {200};
    sysapi::SystemOverride use_fake(fake);

    EXPECT_EQ(native::optimize_ram(), ram_answer(2));
    EXPECT_EQ(fake.handles_closed, 3);
    EXPECT_TRUE(fake.open_handles.empty());
    EXPECT_EQ(fake.max_open_at_once, 1);
    const std::vector<std::string> expected = {"EnumProcesses 8192",
                                               "OpenProcess 1280 no-inherit 4",
                                               "EmptyWorkingSet 4",
                                               "CloseHandle 4",
                                               "OpenProcess 1280 no-inherit 100",
                                               "OpenProcess 1280 no-inherit 200",
                                               "EmptyWorkingSet 200",
                                               "CloseHandle 200",
                                               "OpenProcess 1280 no-inherit 300",
                                               "EmptyWorkingSet 300",
                                               "CloseHandle 300"};
    EXPECT_EQ(fake.log, expected);
}

TEST(OptimizeRam, VisitsAtMostTheFirst2048Ids) {
    test::FakeSystem fake;
    fake.processes.resize(3000);
    std::iota(fake.processes.begin(), fake.processes.end(), 1u);
    sysapi::SystemOverride use_fake(fake);

    EXPECT_EQ(native::optimize_ram(), ram_answer(2048));
    EXPECT_EQ(fake.handles_closed, 2048);
    EXPECT_EQ(fake.log.back(), "CloseHandle 2048");
}

TEST(OptimizeRam, OverReportedByteCountStaysInsideTheBuffer) {
    test::FakeSystem fake;
    fake.processes.resize(2048);
    std::iota(fake.processes.begin(), fake.processes.end(), 1u);
    fake.reported_bytes_extra = 4096;
    sysapi::SystemOverride use_fake(fake);

    EXPECT_EQ(native::optimize_ram(), ram_answer(2048));
}

TEST(OptimizeRam, RunsAreIndependent) {
    test::FakeSystem fake;
    fake.processes = {4, 8, 15};
    sysapi::SystemOverride use_fake(fake);

    EXPECT_EQ(native::optimize_ram(), ram_answer(3));
    fake.processes = {4};
    EXPECT_EQ(native::optimize_ram(), ram_answer(1));
}

}  // namespace
