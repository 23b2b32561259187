#include <gtest/gtest.h>

#include <string>

#include "commands/clean_junk_files.hpp"
#include "commands/format_text.hpp"
#include "commands/result_templates.hpp"
#include "fixtures.hpp"

namespace sysapi_posix_test {
namespace {

namespace fs = std::filesystem;

std::string junk_answer(int cleaned, int skipped) {
    return native::format_text(native::junk_result_template, {cleaned, skipped});
}

// The junk cleaner run for real on fixture folders: TMPDIR, WINDIR and PATH point into a
// folder of the test's own, with a stand-in powershell on PATH.
class JunkCommand : public ::testing::Test {
  protected:
    JunkCommand()
        : tmpdir_("TMPDIR", (root_ / "user/local/tmp").string()),
          windir_("WINDIR", (root_ / "win").string()),
          path_("PATH", (root_ / "bin").string()) {
        fs::create_directories(root_ / "user/local/tmp");
        fs::create_directories(root_ / "win/Temp");
        fs::create_directories(root_ / "win/Prefetch");
        fs::create_directories(root_ / "bin");
        // It takes a moment before it records, so the record shows the command waited.
        write_file(root_ / "bin/powershell",
                   "#!/bin/sh\n/bin/sleep 0.3\nprintf '%s\\n' \"$#\" \"$@\" > '" +
                       (root_ / "powershell-args").string() + "'\n");
        fs::permissions(root_ / "bin/powershell", fs::perms::owner_all);
    }

    fs::path tmp() const { return root_ / "user/local/tmp"; }

    Reaper reaper_;
    FixtureFolder root_;
    ScopedEnv tmpdir_;
    ScopedEnv windir_;
    ScopedEnv path_;
};

TEST_F(JunkCommand, EmptyFoldersGiveZeroAndEmptyTheRecycleBinAfterTheWalk) {
    EXPECT_EQ(native::clean_junk_files(), junk_answer(0, 0));
    EXPECT_EQ(read_file(root_ / "powershell-args"),
              "5\n-NoProfile\n-ExecutionPolicy\nBypass\n-Command\n"
              "Clear-RecycleBin -Force -ErrorAction SilentlyContinue\n");
}

TEST_F(JunkCommand, WithoutPowershellTheAnswerIsTheSame) {
    fs::remove(root_ / "bin/powershell");
    write_file(tmp() / "a");
    EXPECT_EQ(native::clean_junk_files(), junk_answer(1, 0));
}

TEST_F(JunkCommand, RemovesAndCountsEntriesAndLeavesWhatItMustNotTouch) {
    fs::create_directories(root_ / "outside/inner");
    write_file(root_ / "outside/inner/precious", "kept");
    write_file(root_ / "outside/file", "kept");
    write_file(root_ / "user/victim", "kept");

    write_file(tmp() / "a.txt");
    write_file(tmp() / "read-only");
    fs::permissions(tmp() / "read-only", fs::perms::owner_read);
    fs::create_directories(tmp() / "sub/nested");
    write_file(tmp() / "sub/nested/b");
    fs::create_symlink(root_ / "outside", tmp() / "sub/link-out");
    fs::create_symlink(root_ / "outside", tmp() / "link-to-folder");
    fs::create_symlink(root_ / "outside/file", tmp() / "link-to-file");
    fs::create_symlink(root_ / "missing", tmp() / "dangling");
    write_file(tmp() / "..\\..\\victim");  // read as a path it would be user/victim
    write_file(tmp() / "held", "kept");
    fs::create_directories(tmp() / "held-sub/deeper");
    write_file(tmp() / "held-sub/deeper/held", "kept");
    write_file(root_ / "win/Temp/x");
    write_file(root_ / "win/Prefetch/y");
    fs::create_directories(root_ / "win/Prefetch/z");
    // win/SoftwareDistribution/Download does not exist and is passed over.

    ChildProcess holder = ChildProcess::sleeper(tmp() / "held", std::nullopt);
    ChildProcess sub_holder = ChildProcess::sleeper(tmp() / "held-sub/deeper/held", std::nullopt);

    // cleaned: a.txt, read-only, sub, link-to-folder, link-to-file, the backslash name, x, y, z.
    EXPECT_EQ(native::clean_junk_files(), junk_answer(9, 2));

    EXPECT_TRUE(exists_as_itself(tmp() / "dangling"));
    EXPECT_EQ(read_file(tmp() / "held"), "kept");
    EXPECT_EQ(read_file(tmp() / "held-sub/deeper/held"), "kept");
    for (const char* gone :
         {"a.txt", "read-only", "sub", "link-to-folder", "link-to-file", "..\\..\\victim"}) {
        EXPECT_FALSE(exists_as_itself(tmp() / gone)) << gone;
    }
    EXPECT_TRUE(fs::is_empty(root_ / "win/Temp"));
    EXPECT_TRUE(fs::is_empty(root_ / "win/Prefetch"));
    EXPECT_EQ(read_file(root_ / "outside/inner/precious"), "kept");
    EXPECT_EQ(read_file(root_ / "outside/file"), "kept");
    EXPECT_EQ(read_file(root_ / "user/victim"), "kept");
    EXPECT_TRUE(fs::exists(root_ / "powershell-args"));
}

TEST_F(JunkCommand, ATempFolderThatIsTheWindowsTempIsWalkedTwice) {
    ScopedEnv same("TMPDIR", (root_ / "win/Temp").string());
    write_file(root_ / "win/Temp/free");
    write_file(root_ / "win/Temp/held", "kept");
    ChildProcess holder = ChildProcess::sleeper(root_ / "win/Temp/held", std::nullopt);

    EXPECT_EQ(native::clean_junk_files(), junk_answer(1, 2));
    EXPECT_EQ(read_file(root_ / "win/Temp/held"), "kept");
}

}  // namespace
}  // namespace sysapi_posix_test
