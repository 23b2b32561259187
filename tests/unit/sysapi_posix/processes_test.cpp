#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>

#include "fixtures.hpp"
#include "sysapi/system.hpp"

namespace sysapi_posix_test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t access = sysapi::process_query_information | sysapi::process_set_quota;

TEST(EnumProcesses, ListsThisProcessAndItsChild) {
    Reaper reaper;
    ChildProcess child = ChildProcess::sleeper(std::nullopt, std::nullopt);
    std::array<std::uint32_t, 2048> ids{};
    std::uint32_t bytes = 0;
    ASSERT_TRUE(sysapi::platform_system().EnumProcesses(ids.data(), sizeof(ids), &bytes));
    ASSERT_EQ(bytes % 4, 0U);
    const auto end = ids.begin() + bytes / 4;
    EXPECT_NE(std::find(ids.begin(), end, static_cast<std::uint32_t>(::getpid())), end);
    EXPECT_NE(std::find(ids.begin(), end, static_cast<std::uint32_t>(child.pid())), end);
    EXPECT_EQ(std::count(ids.begin(), end, 0U), 0);
}

TEST(EnumProcesses, FillsNoMoreThanTheBufferHolds) {
    std::array<std::uint32_t, 4> ids{};
    ids[3] = 0xDEADBEEF;
    std::uint32_t bytes = 0;
    ASSERT_TRUE(sysapi::platform_system().EnumProcesses(ids.data(), 3 * 4 + 2, &bytes));
    EXPECT_EQ(bytes, 3U * 4);  // this machine runs more than three processes
    EXPECT_EQ(ids[3], 0xDEADBEEF);
}

TEST(OpenProcess, GivesNoHandleForAProcessThatHasGone) {
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) {
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(gone, &status, 0), gone);
    sysapi::System& system = sysapi::platform_system();
    EXPECT_EQ(system.OpenProcess(access, false, static_cast<std::uint32_t>(gone)),
              sysapi::no_handle);
    EXPECT_EQ(system.OpenProcess(access, false, 0), sysapi::no_handle);
    EXPECT_FALSE(system.EmptyWorkingSet(sysapi::no_handle));
    EXPECT_FALSE(system.CloseHandle(sysapi::no_handle));
}

TEST(EmptyWorkingSet, PagesOutTheMappedFileOfAChild) {
    Reaper reaper;
    FixtureFolder root;
    {
        std::ofstream out(root / "mapped", std::ios::binary);
        const std::string block(1 << 20, 'q');
        for (int i = 0; i < 32; ++i) {
            out << block;
        }
    }
    ChildProcess reader = ChildProcess::map_reader(root / "mapped");
    const long before = status_kilobytes(reader.pid(), "RssFile");
    ASSERT_GT(before, 30 * 1024) << "the child did not read its mapped file";

    sysapi::System& system = sysapi::platform_system();
    sysapi::OwnedProcessHandle process(
        system, system.OpenProcess(access, false, static_cast<std::uint32_t>(reader.pid())));
    ASSERT_TRUE(process);
    EXPECT_TRUE(system.EmptyWorkingSet(process.get()));
    const long after = status_kilobytes(reader.pid(), "RssFile");
    EXPECT_LT(after, 4 * 1024) << "before " << before << " kB";
}

TEST(EmptyWorkingSet, FailsForAProcessWithoutMappings) {
    // Process 2 is the kernel's thread creator: it has no user mappings.
    sysapi::System& system = sysapi::platform_system();
    sysapi::OwnedProcessHandle kernel_thread(system, system.OpenProcess(access, false, 2));
    std::ifstream maps("/proc/2/maps");
    if (!kernel_thread || maps.peek() != std::ifstream::traits_type::eof()) {
        GTEST_SKIP() << "process 2 is no kernel thread in this pid namespace";
    }
    EXPECT_FALSE(system.EmptyWorkingSet(kernel_thread.get()));
}

TEST(EmptyWorkingSet, FailsOnceTheProcessHasEnded) {
    Reaper reaper;
    ChildProcess child = ChildProcess::sleeper(std::nullopt, std::nullopt);
    sysapi::System& system = sysapi::platform_system();
    sysapi::OwnedProcessHandle process(
        system, system.OpenProcess(access, false, static_cast<std::uint32_t>(child.pid())));
    ASSERT_TRUE(process);
    child.stop();
    EXPECT_FALSE(system.EmptyWorkingSet(process.get()));
}

}  // namespace
}  // namespace sysapi_posix_test
