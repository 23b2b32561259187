#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <variant>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/clean_junk_files.hpp"
#include "commands/format_text.hpp"
#include "commands/result_templates.hpp"
#include "fixtures.hpp"
#include "sysapi/system.hpp"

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
        // It records its process id, so a test can tell that the command reaped it.
        write_file(root_ / "bin/powershell", "#!/bin/sh\necho $$ > '" +
                                                 (root_ / "powershell-pid").string() +
                                                 "'\nprintf '%s\\n' \"$#\" \"$@\" > '" +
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
    // The command waited for it: by the time it answers the child is no child left to reap.
    const pid_t powershell = static_cast<pid_t>(std::stol(read_file(root_ / "powershell-pid")));
    int status = 0;
    EXPECT_EQ(::waitpid(powershell, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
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

TEST_F(JunkCommand, AFolderWithALiveSocketStaysAndIsCountedAsSkipped) {
    fs::create_directories(tmp() / ".X11-unix");
    fs::create_directories(tmp() / "stale");
    ListeningSocket display(tmp() / ".X11-unix/X0");
    ListeningSocket at_top(tmp() / "agent.sock");
    ListeningSocket stale(tmp() / "stale/socket");
    if (!display.listening() || !at_top.listening() || !stale.listening()) {
        GTEST_SKIP() << "cannot bind a Unix socket under " << tmp();
    }
    stale.close();
    // The live socket at the top is a file in use: left and counted as skipped.
    EXPECT_EQ(native::clean_junk_files(), junk_answer(1, 2));
    EXPECT_TRUE(exists_as_itself(tmp() / ".X11-unix/X0"));
    EXPECT_TRUE(exists_as_itself(tmp() / "agent.sock"));
    EXPECT_FALSE(exists_as_itself(tmp() / "stale"));
}

TEST_F(JunkCommand, ABackslashInTheFolderValuesIsPartOfAName) {
    ScopedEnv tmpdir("TMPDIR", (root_ / "my\\tmp").string());
    ScopedEnv windir("WINDIR", (root_ / "w\\in").string());
    fs::create_directories(root_ / "my\\tmp");
    fs::create_directories(root_ / "w\\in/Temp");
    write_file(root_ / "my\\tmp/junk");
    write_file(root_ / "w\\in/Temp/junk");
    fs::create_directories(root_ / "my/tmp");
    fs::create_directories(root_ / "w/in/Temp");
    write_file(root_ / "my/tmp/precious", "kept");
    write_file(root_ / "w/in/Temp/precious", "kept");

    EXPECT_EQ(native::clean_junk_files(), junk_answer(2, 0));
    EXPECT_EQ(read_file(root_ / "my/tmp/precious"), "kept");
    EXPECT_EQ(read_file(root_ / "w/in/Temp/precious"), "kept");
    EXPECT_TRUE(fs::is_empty(root_ / "my\\tmp"));
    EXPECT_TRUE(fs::is_empty(root_ / "w\\in/Temp"));
}

TEST_F(JunkCommand, RelativeFoldersArePassedOverAndTheCurrentFolderIsNeverTouched) {
    fs::create_directories(root_ / "here/C:/Windows/Temp");
    fs::create_directories(root_ / "here/C:/Windows/Prefetch");
    fs::create_directories(root_ / "here/relative-tmp");
    write_file(root_ / "here/C:/Windows/Temp/precious", "kept");
    write_file(root_ / "here/C:/Windows/Prefetch/precious", "kept");
    write_file(root_ / "here/relative-tmp/precious", "kept");
    ScopedEnv windir("WINDIR", std::nullopt);  // the usual case on Linux
    ScopedEnv tmpdir("TMPDIR", "relative-tmp");
    CurrentFolder here(root_ / "here");

    EXPECT_EQ(native::clean_junk_files(), junk_answer(0, 0));
    EXPECT_EQ(read_file(root_ / "here/C:/Windows/Temp/precious"), "kept");
    EXPECT_EQ(read_file(root_ / "here/C:/Windows/Prefetch/precious"), "kept");
    EXPECT_EQ(read_file(root_ / "here/relative-tmp/precious"), "kept");
}

// The platform's layer, with a hook that runs when the first entry of a listing is taken.
class HookedSystem final : public sysapi::System {
  public:
    HookedSystem(sysapi::System& real, std::function<void()> on_first_entry)
        : real_(real), on_first_entry_(std::move(on_first_entry)) {}

    bool EnumProcesses(std::uint32_t* ids, std::uint32_t size, std::uint32_t* got) override {
        return real_.EnumProcesses(ids, size, got);
    }
    sysapi::ProcessHandle OpenProcess(std::uint32_t access, bool inherit,
                                      std::uint32_t id) override {
        return real_.OpenProcess(access, inherit, id);
    }
    bool EmptyWorkingSet(sysapi::ProcessHandle process) override {
        return real_.EmptyWorkingSet(process);
    }
    bool CloseHandle(sysapi::ProcessHandle handle) override { return real_.CloseHandle(handle); }
    sysapi::EnvValue read_env_var(std::string_view name) override {
        return real_.read_env_var(name);
    }
    std::string temp_folder() override { return real_.temp_folder(); }
    bool temp_folder_named_by_absolute_path() override {
        return real_.temp_folder_named_by_absolute_path();
    }
    sysapi::UnelevatedAccess unelevated_access(std::string_view folder) override {
        return real_.unelevated_access(folder);
    }
    std::optional<std::string> windows_folder() override { return real_.windows_folder(); }
    void begin_removal_run() override { real_.begin_removal_run(); }
    sysapi::Result<std::unique_ptr<sysapi::FolderListing>> list_folder(
        std::string_view folder) override {
        return real_.list_folder(folder);
    }
    sysapi::NextEntry next_folder_entry(sysapi::FolderListing& listing) override {
        sysapi::NextEntry next = real_.next_folder_entry(listing);
        if (on_first_entry_ && std::holds_alternative<sysapi::FolderEntry>(next)) {
            std::exchange(on_first_entry_, nullptr)();
        }
        return next;
    }
    std::string entry_path(std::string_view folder, const sysapi::FolderEntry& entry) override {
        return real_.entry_path(folder, entry);
    }
    bool path_is_file(std::string_view path) override { return real_.path_is_file(path); }
    bool path_is_folder(std::string_view path) override { return real_.path_is_folder(path); }
    sysapi::Status delete_file(std::string_view path) override { return real_.delete_file(path); }
    sysapi::Status delete_tree(std::string_view path) override { return real_.delete_tree(path); }
    sysapi::Result<std::uint32_t> run_process_and_wait(std::string_view program,
                                                       const std::vector<std::string>& arguments,
                                                       std::uint32_t flags) override {
        return real_.run_process_and_wait(program, arguments, flags);
    }

  private:
    sysapi::System& real_;
    std::function<void()> on_first_entry_;
};

TEST_F(JunkCommand, AFolderPathSwappedAfterTheListingCannotRedirectARemoval) {
    for (const char* side : {"listed", "other"}) {
        fs::create_directories(root_ / side / "tmp/folder");
        write_file(root_ / side / "tmp/file", side);
        write_file(root_ / side / "tmp/folder/inner", side);
    }
    fs::create_symlink(root_ / "listed", root_ / "link");
    ScopedEnv tmpdir("TMPDIR", (root_ / "link/tmp").string());
    // Once the listing is open, another process points the link at the other folder.
    HookedSystem hooked(sysapi::platform_system(), [this] {
        fs::create_symlink(root_ / "other", root_ / "link.new");
        fs::rename(root_ / "link.new", root_ / "link");
    });
    sysapi::SystemOverride override(hooked);

    EXPECT_EQ(native::clean_junk_files(), junk_answer(2, 0));
    EXPECT_TRUE(fs::is_empty(root_ / "listed/tmp"));
    EXPECT_EQ(read_file(root_ / "other/tmp/file"), "other");
    EXPECT_EQ(read_file(root_ / "other/tmp/folder/inner"), "other");
}

TEST_F(JunkCommand, ABindMountInTheTemporaryFolderIsNeverEntered) {
    fs::create_directories(root_ / "out/keep");
    write_file(root_ / "out/keep/a", "kept");
    fs::create_directories(tmp() / "m");
    fs::create_directories(tmp() / "sub/m");
    write_file(tmp() / "plain");
    const auto answer = run_with_private_mounts([this]() -> std::optional<std::string> {
        if (!bind_mount(root_ / "out/keep", tmp() / "m") ||
            !bind_mount(root_ / "out/keep", tmp() / "sub/m")) {
            return std::nullopt;
        }
        return native::clean_junk_files();
    });
    if (!answer) {
        GTEST_SKIP() << "this process may not make a mount namespace of its own and mount in it";
    }
    // The mount points stay, each counted once as skipped; what they showed is untouched.
    EXPECT_EQ(*answer, junk_answer(1, 2));
    EXPECT_EQ(read_file(root_ / "out/keep/a"), "kept");
    EXPECT_TRUE(fs::is_directory(tmp() / "m"));
    EXPECT_TRUE(fs::is_directory(tmp() / "sub/m"));
}

}  // namespace
}  // namespace sysapi_posix_test
