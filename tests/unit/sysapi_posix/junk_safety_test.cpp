#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "commands/clean_junk_files.hpp"
#include "commands/format_text.hpp"
#include "commands/result_templates.hpp"
#include "fixtures.hpp"

namespace sysapi_posix_test {
namespace {

namespace fs = std::filesystem;

// How the command sees a top-level entry: a file or a folder once links are followed, or
// neither (then it is left alone and not counted).
bool counted_kind(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

std::set<std::string> top_level_names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// One hostile temporary folder with everything that could lead the cleaner out of it. The run
// must leave the folder beside it exactly as it was, keep what is in use, and count exactly
// what it removed and what stayed.
TEST(JunkSafety, NothingOutsideTheFoldersChangesAndTheCountsMatchWhatHappened) {
    Reaper reaper(120);
    FixtureFolder root;
    const fs::path outside = root / "outside";
    // Read with a backslash as a separator, this temporary folder would be outside/tmp.
    const fs::path tmp = root / "outside\\tmp";

    fs::create_directories(outside / "inner");
    fs::create_directories(outside / "keep");
    fs::create_directories(outside / "tmp");
    write_file(outside / "inner/precious", "kept");
    write_file(outside / "file", "kept");
    write_file(outside / "keep/a", "kept");
    write_file(outside / "tmp/precious", "kept");
    write_file(outside / "hard-target", "kept");
    // Where the Windows folders would be with WINDIR unset, were they read relative to the
    // current folder, which is outside.
    for (const char* folder :
         {"C:/Windows/Temp", "C:/Windows/Prefetch", "C:/Windows/SoftwareDistribution/Download"}) {
        fs::create_directories(outside / folder);
        write_file(outside / folder / "precious", "kept");
    }

    fs::create_directories(tmp);
    write_file(tmp / "a.txt");
    write_file(tmp / "read-only");
    fs::permissions(tmp / "read-only", fs::perms::owner_read);
    for (const char* odd : {"..\\..\\outside\\file", "new\nline", "-rf", "\xff\xfe", " lead"}) {
        write_file(tmp / odd);
    }
    fs::create_symlink(outside, tmp / "link-to-folder");
    fs::create_symlink(outside / "file", tmp / "link-to-file");
    fs::create_symlink(root / "missing", tmp / "dangling");
    fs::create_hard_link(outside / "hard-target", tmp / "hard");
    fs::create_directories(tmp / "sub/nested");
    write_file(tmp / "sub/nested/b");
    fs::create_symlink(outside, tmp / "sub/link-out");
    fs::create_hard_link(outside / "hard-target", tmp / "sub/hard");
    ASSERT_EQ(::mkfifo((tmp / "sub/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    make_deep_tree(tmp / "deep", 300);
    write_file(tmp / "held", "kept");
    fs::create_directories(tmp / "held-sub/deeper");
    write_file(tmp / "held-sub/deeper/held", "kept");
    fs::create_directories(tmp / "busy");
    fs::create_directories(tmp / ".X11-unix");
    fs::create_directories(tmp / "stale-sockets");
    fs::create_directories(tmp / "m");
    fs::create_directories(tmp / "sub-with-mount/m");

    ChildProcess holder = ChildProcess::sleeper(tmp / "held", std::nullopt);
    ChildProcess sub_holder = ChildProcess::sleeper(tmp / "held-sub/deeper/held", std::nullopt);
    ChildProcess in_busy = ChildProcess::sleeper(std::nullopt, tmp / "busy");
    ListeningSocket display(tmp / ".X11-unix/X0");
    ListeningSocket at_top(tmp / "agent.sock");
    ListeningSocket stale(tmp / "stale-sockets/gone");
    const bool sockets = display.listening() && at_top.listening() && stale.listening();
    stale.close();

    const auto outside_before = fingerprint(outside);
    std::set<std::string> counted;
    std::set<std::string> uncounted;
    for (const std::string& name : top_level_names(tmp)) {
        (counted_kind(tmp / name) ? counted : uncounted).insert(name);
    }

    ScopedEnv tmpdir("TMPDIR", tmp.string());
    ScopedEnv windir("WINDIR", std::nullopt);
    ScopedEnv path("PATH", (root / "bin").string());
    const fs::path previous_folder = fs::current_path();
    fs::current_path(outside);
    bool mounted = false;
    auto outcome = run_with_private_mounts([&]() -> std::optional<std::string> {
        const bool made = bind_mount(outside / "keep", tmp / "m") &&
                          bind_mount(outside / "keep", tmp / "sub-with-mount/m");
        std::string answer(made ? "1" : "0");
        answer += native::clean_junk_files();
        return answer;
    });
    if (outcome) {
        mounted = outcome->front() == '1';
        outcome->erase(0, 1);
    } else {
        outcome = native::clean_junk_files();  // no mount namespace here: the rest still counts
    }
    fs::current_path(previous_folder);

    // Nothing outside changed: names, kinds, sizes and contents.
    EXPECT_EQ(fingerprint(outside), outside_before);

    // What is in use stays, and so does what is neither file nor folder.
    std::set<std::string> must_stay = {"held", "held-sub", "busy"};
    if (sockets) {
        must_stay.insert(".X11-unix");
    }
    if (mounted) {
        must_stay.insert("m");
        must_stay.insert("sub-with-mount");
    }
    const std::set<std::string> after = top_level_names(tmp);
    for (const std::string& name : must_stay) {
        EXPECT_TRUE(after.count(name)) << name;
    }
    for (const std::string& name : uncounted) {
        EXPECT_TRUE(after.count(name)) << name;
    }
    EXPECT_EQ(read_file(tmp / "held"), "kept");
    EXPECT_EQ(read_file(tmp / "held-sub/deeper/held"), "kept");
    if (sockets) {
        EXPECT_TRUE(exists_as_itself(tmp / ".X11-unix/X0"));
        EXPECT_FALSE(exists_as_itself(tmp / "stale-sockets"));
    }

    // The answer counts exactly what went and what stayed.
    int cleaned = 0;
    int skipped = 0;
    for (const std::string& name : counted) {
        ++(after.count(name) ? skipped : cleaned);
    }
    EXPECT_EQ(static_cast<std::size_t>(skipped), must_stay.size());
    EXPECT_EQ(*outcome, native::format_text(native::junk_result_template, {cleaned, skipped}));
}

}  // namespace
}  // namespace sysapi_posix_test
