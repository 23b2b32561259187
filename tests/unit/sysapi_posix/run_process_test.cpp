#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "posix_run_process.hpp"
#include "sysapi/system.hpp"

namespace sysapi_posix_test {
namespace {

namespace fs = std::filesystem;

// A stand-in program: writes its argument count and arguments, one a line, to `record`.
void write_recorder(const fs::path& program, const fs::path& record, int exit_status = 0) {
    write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.string() +
                            ".part'\n/bin/mv '" + record.string() + ".part' '" + record.string() +
                            "'\nexit " + std::to_string(exit_status) + "\n");
    fs::permissions(program, fs::perms::owner_all);
}

TEST(RunProcessAndWait, PassesExactlyTheArgumentsAndGivesTheExitStatus) {
    Reaper reaper;
    FixtureFolder root;
    fs::create_directories(root / "bin");
    write_recorder(root / "bin/quorvane-stand-in", root / "record", 7);
    ScopedEnv path("PATH", (root / "bin").string());

    const std::vector<std::string> arguments = {"-Command", "two words", "", "\"quoted\"", "সফল"};
    auto status = sysapi::platform_system().run_process_and_wait("quorvane-stand-in", arguments,
                                                                 sysapi::create_no_window);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(status.value(), 7U);
    EXPECT_EQ(read_file(root / "record"), "5\n-Command\ntwo words\n\n\"quoted\"\nসফল\n");
}

TEST(RunProcessAndWait, LooksInPathInOrderAndNeverInTheCurrentFolder) {
    Reaper reaper;
    FixtureFolder root;
    fs::create_directories(root / "first");
    fs::create_directories(root / "second");
    fs::create_directories(root / "here");
    write_file(root / "first/quorvane-stand-in", "not executable");
    write_recorder(root / "second/quorvane-stand-in", root / "from-second");
    write_recorder(root / "here/quorvane-stand-in", root / "from-here");
    CurrentFolder here(root / "here");

    {
        // Relative and empty entries would be the current folder: they are skipped.
        ScopedEnv path("PATH", ".::here:" + (root / "first").string() + ":" +
                                   (root / "second").string() + ":");
        EXPECT_TRUE(sysapi::platform_system().run_process_and_wait("quorvane-stand-in", {}, 0));
        EXPECT_TRUE(fs::exists(root / "from-second"));
    }
    {
        ScopedEnv path("PATH", ".:here");
        auto status = sysapi::platform_system().run_process_and_wait("quorvane-stand-in", {}, 0);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().code, static_cast<unsigned long>(ENOENT));
        EXPECT_EQ(status.error().call, "program not found");
    }
    EXPECT_FALSE(fs::exists(root / "from-here"));
}

TEST(RunProcessAndWait, SearchesItsOwnFolderThenTheSystemFoldersFirst) {
    const std::vector<std::string> folders = sysapi::posix::program_search_folders();
    ASSERT_GE(folders.size(), 5U);
    char exe[4096];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(length, 0);
    EXPECT_EQ(folders[0],
              fs::path(std::string(exe, static_cast<std::size_t>(length))).parent_path().string());
    EXPECT_EQ(std::vector<std::string>(folders.begin() + 1, folders.begin() + 5),
              (std::vector<std::string>{"/usr/sbin", "/usr/bin", "/sbin", "/bin"}));
    // A system program is found even with no PATH at all.
    ScopedEnv path("PATH", std::nullopt);
    EXPECT_EQ(sysapi::platform_system().run_process_and_wait("true", {}, 0).value(), 0U);
}

TEST(RunProcessAndWait, RefusesNamesThatAreNoPlainProgramName) {
    for (const char* name : {"", "/bin/true", "../bin/true", "quorvane-no-such-program"}) {
        auto status = sysapi::platform_system().run_process_and_wait(name, {}, 0);
        ASSERT_FALSE(status.ok()) << name;
        EXPECT_EQ(status.error().call, "program not found") << name;
    }
}

}  // namespace
}  // namespace sysapi_posix_test
