#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/clean_junk_files.hpp"
#include "commands/format_text.hpp"
#include "commands/result_templates.hpp"
#include "fixtures.hpp"

namespace sysapi_posix_test {
namespace {

namespace fs = std::filesystem;

// How the command sees a top-level entry: a file (a socket is one) or a folder once links are
// followed, or neither (then it is left alone and not counted).
bool counted_kind(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 &&
           (S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISDIR(st.st_mode));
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
        must_stay.insert("agent.sock");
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

// What keeps the entries of one case in use while the cleaner runs: processes, threads,
// sockets. Empty `skip` means the case could be made.
struct Holders {
    std::vector<std::shared_ptr<void>> held;
    std::string skip;
};

Holders skipped(std::string reason) {
    return Holders{{}, std::move(reason)};
}

template <typename T>
std::shared_ptr<void> keep(T&& holder) {
    return std::make_shared<std::decay_t<T>>(std::forward<T>(holder));
}

// A socket listening at `path` while the holders live, or the reason it is not.
Holders listening_at(const fs::path& path) {
    auto socket = std::make_shared<ListeningSocket>(path);
    if (!socket->listening()) {
        return skipped("cannot bind a Unix socket at " + path.string());
    }
    return Holders{{socket}, {}};
}

// A child process whose extra thread does `hold` and lives on.
Holders held_by_a_thread(const std::function<bool()>& hold, const std::string& what) {
    auto child = ChildProcess::forked([&hold] { return in_lasting_thread(hold); });
    if (!child) {
        return skipped("a thread cannot " + what + " here");
    }
    return Holders{{keep(std::move(*child))}, {}};
}

struct InUseCase {
    const char* name;
    // Makes the case's entries in the temporary folder and what holds them.
    std::function<Holders(const fs::path& tmp)> make;
    std::set<std::string> kept;      // top-level entries left, counted as skipped
    std::set<std::string> removed;   // top-level entries removed, counted as cleaned
    std::vector<std::string> whole;  // entries below the top that are left too
};

const InUseCase in_use_cases[] = {
    {"SocketBoundByARelativeName",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / "job");
         const fs::path previous = fs::current_path();
         fs::current_path(tmp / "job");
         Holders holders = listening_at("./s");
         fs::current_path(previous);
         return holders;
     },
     {"job"},
     {},
     {"job/s"}},
    {"SocketRenamedAfterBinding",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / "moved");
         Holders holders = listening_at(tmp / "moved/bound");
         if (holders.skip.empty()) {
             fs::rename(tmp / "moved/bound", tmp / "moved/now");
         }
         return holders;
     },
     {"moved"},
     {},
     {"moved/now"}},
    {"SocketWithANewlineInItsName",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / "odd");
         return listening_at(tmp / "odd/a\nb");
     },
     {"odd"},
     {},
     {"odd/a\nb"}},
    {"LiveSocketAtTheTop",
     [](const fs::path& tmp) { return listening_at(tmp / "live.sock"); },
     {"live.sock"},
     {},
     {}},
    {"StaleSocketAtTheTop",
     [](const fs::path& tmp) {
         Holders holders = listening_at(tmp / "stale.sock");
         holders.held.clear();  // closed: bound by nobody any more
         return holders;
     },
     {},
     {"stale.sock"},
     {}},
    {"FileOpenOnlyInAThreadsOwnDescriptorTable",
     [](const fs::path& tmp) {
         write_file(tmp / "thread-held", "kept");
         const std::string file = (tmp / "thread-held").string();
         return held_by_a_thread(
             [file] {
                 return ::unshare(CLONE_FILES) == 0 &&
                        ::open(file.c_str(), O_RDONLY | O_CLOEXEC) >= 0;
             },
             "have a descriptor table of its own");
     },
     {"thread-held"},
     {},
     {}},
    {"FolderThatIsOnlyAThreadsCurrentFolder",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / "tree/thread-cwd");
         write_file(tmp / "tree/thread-cwd/output", "kept");
         const std::string folder = (tmp / "tree/thread-cwd").string();
         return held_by_a_thread(
             [folder] { return ::unshare(CLONE_FS) == 0 && ::chdir(folder.c_str()) == 0; },
             "have a current folder of its own");
     },
     {"tree"},
     {},
     {"tree/thread-cwd/output"}},
    {"FolderThatIsAProcessRoot",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / "jail/root");
         write_file(tmp / "jail/root/inside", "kept");
         const std::string folder = (tmp / "jail/root").string();
         // Its current folder stays outside: only its root is in the folder.
         auto child = ChildProcess::forked([folder] { return ::chroot(folder.c_str()) == 0; });
         if (!child) {
             return skipped("chroot is not allowed here");
         }
         return Holders{{keep(std::move(*child))}, {}};
     },
     {"jail"},
     {},
     {"jail/root/inside"}},
    {"TopFolderThatIsAProcessCurrentFolder",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / "running");
         write_file(tmp / "running/output", "kept");
         return Holders{{keep(ChildProcess::sleeper(std::nullopt, tmp / "running"))}, {}};
     },
     {"running"},
     {},
     {"running/output"}},
};

class InUse : public ::testing::TestWithParam<InUseCase> {};

// Each case beside an entry of its kind that nothing holds, which goes: the cleaner's picture
// of what is in use must be neither too small nor everything.
TEST_P(InUse, IsLeftAndCountedWhileTheRestGoes) {
    const InUseCase& c = GetParam();
    Reaper reaper;
    FixtureFolder root;
    const fs::path tmp = root / "tmp";
    fs::create_directories(tmp);
    fs::create_directories(root / "bin");
    fs::create_directories(tmp / "free/folder");
    write_file(tmp / "free/folder/file");
    Holders holders = c.make(tmp);
    if (!holders.skip.empty()) {
        GTEST_SKIP() << holders.skip;
    }

    ScopedEnv tmpdir("TMPDIR", tmp.string());
    ScopedEnv windir("WINDIR", std::nullopt);
    ScopedEnv path("PATH", (root / "bin").string());
    const std::string answer = native::clean_junk_files();

    std::set<std::string> expected = c.kept;
    EXPECT_EQ(top_level_names(tmp), expected);
    for (const std::string& entry : c.whole) {
        EXPECT_TRUE(exists_as_itself(tmp / entry)) << entry;
    }
    const int cleaned = static_cast<int>(c.removed.size()) + 1;  // and "free"
    const int skipped = static_cast<int>(c.kept.size());
    EXPECT_EQ(answer, native::format_text(native::junk_result_template, {cleaned, skipped}));
}

INSTANTIATE_TEST_SUITE_P(JunkSafety, InUse, ::testing::ValuesIn(in_use_cases),
                         [](const ::testing::TestParamInfo<InUseCase>& param) {
                             return std::string(param.param.name);
                         });

constexpr uid_t nobody = 65534;

// The cleaner, run as `nobody` in a child of this process on `tmp`; its answer, or empty when
// the child could not become nobody.
std::string clean_as_nobody(const fs::path& tmp, const fs::path& bin) {
    const auto answer = run_in_child([&]() -> std::optional<std::string> {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            return std::nullopt;
        }
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::setenv("PATH", bin.c_str(), 1);
        ::unsetenv("WINDIR");
        return native::clean_junk_files();
    });
    return answer.value_or("");
}

// Run as another user, the cleaner cannot read the descriptors of root's processes. Root's
// entries, which such a process may hold, are left and counted; the running user's own
// entries still go.
TEST(JunkSafetyAsAnotherUser, AnotherUsersEntriesAreLeftWhileSomeProcessIsHidden) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "starting the cleaner as nobody needs root";
    }
    Reaper reaper;
    FixtureFolder root;
    const fs::path tmp = root / "tmp";
    fs::create_directories(tmp);
    fs::create_directories(root / "bin");
    // Open to all and not sticky: nobody may remove root's entries in it.
    fs::permissions(root.path(),
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::permissions(tmp, fs::perms::all);
    write_file(tmp / "held-by-root", "kept");
    ChildProcess holder = ChildProcess::sleeper(tmp / "held-by-root", std::nullopt);
    write_file(tmp / "own-junk");
    fs::create_directories(tmp / "own-folder");
    write_file(tmp / "own-folder/file");
    for (const char* own : {"own-junk", "own-folder", "own-folder/file"}) {
        ASSERT_EQ(::lchown((tmp / own).c_str(), nobody, nobody), 0) << own;
    }

    const std::string answer = clean_as_nobody(tmp, root / "bin");
    if (answer.empty()) {
        GTEST_SKIP() << "cannot become nobody here";
    }
    EXPECT_EQ(read_file(tmp / "held-by-root"), "kept");
    EXPECT_EQ(top_level_names(tmp), std::set<std::string>{"held-by-root"});
    EXPECT_EQ(answer, native::format_text(native::junk_result_template, {2, 1}));
}

}  // namespace
}  // namespace sysapi_posix_test
