#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/clean_junk_files.hpp"
#include "commands/format_text.hpp"
#include "commands/result_templates.hpp"
#include "fixtures.hpp"
#include "in_use_holders.hpp"
#include "kernel_fixtures.hpp"

namespace sysapi_posix_test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> top_level_names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string junk_answer(std::size_t cleaned, std::size_t skipped) {
    return native::format_text(native::junk_result_template,
                               {static_cast<int>(cleaned), static_cast<int>(skipped)});
}

std::set<std::string> joined(std::set<std::string> names, const std::set<std::string>& more) {
    names.insert(more.begin(), more.end());
    return names;
}

// The hostile folder's entries that any run has: odd names, links in and out, hard links,
// fifos, a deep tree and entries in use. The cleaner removes these, counted as cleaned ...
const std::set<std::string> hostile_removed = {
    "a.txt", "read-only",      "..\\..\\outside\\file", "new\nline", "-rf", "\xff\xfe",
    " lead", "link-to-folder", "link-to-file",          "hard",      "sub", "deep"};
// ... leaves these, in use, counted as skipped ...
const std::set<std::string> hostile_kept = {"held", "held-sub", "busy"};
// ... and leaves these, neither file nor folder once links are followed, uncounted.
const std::set<std::string> hostile_uncounted = {"dangling", "fifo"};

// Makes them in `tmp`, with `outside` beside it; gives what holds the entries in use.
std::vector<ChildProcess> make_hostile_folder(const fs::path& root, const fs::path& outside,
                                              const fs::path& tmp) {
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
    if (::mkfifo((tmp / "sub/fifo").c_str(), 0600) != 0 ||
        ::mkfifo((tmp / "fifo").c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo failed");
    }
    make_deep_tree(tmp / "deep", 300);
    write_file(tmp / "held", "kept");
    fs::create_directories(tmp / "held-sub/deeper");
    write_file(tmp / "held-sub/deeper/held", "kept");
    fs::create_directories(tmp / "busy");

    std::vector<ChildProcess> holders;
    holders.push_back(ChildProcess::sleeper(tmp / "held", std::nullopt));
    holders.push_back(ChildProcess::sleeper(tmp / "held-sub/deeper/held", std::nullopt));
    holders.push_back(ChildProcess::sleeper(std::nullopt, tmp / "busy"));
    return holders;
}

// What a run adds to the hostile folder where the machine lets it: sockets, mounts.
struct HostilePart {
    const char* name;
    // Adds the part's entries to `tmp` and what holds them (or the reason it cannot).
    std::function<Holders(const fs::path& tmp)> make;
    // Mounts made in the cleaner's own mount namespace, just before it runs; none when null.
    std::function<bool(const fs::path& outside, const fs::path& tmp)> mount;
    std::set<std::string> kept;      // top-level entries left, counted as skipped
    std::set<std::string> removed;   // top-level entries removed, counted as cleaned
    std::vector<std::string> whole;  // entries below the top that are left too
};

const HostilePart hostile_parts[] = {
    {"NamesLinksAndEntriesInUse", nullptr, nullptr, {}, {}, {}},
    {"WithLiveAndStaleSockets",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / ".X11-unix");
         fs::create_directories(tmp / "stale-sockets");
         Holders holders =
             all_of({listening_at(tmp / ".X11-unix/X0"), listening_at(tmp / "agent.sock"),
                     listening_at(tmp / "stale-sockets/gone")});
         if (holders.skip.empty()) {
             holders.held.pop_back();  // closed: its file stays, bound by nobody
         }
         return holders;
     },
     nullptr,
     {".X11-unix", "agent.sock"},
     {"stale-sockets"},
     {".X11-unix/X0"}},
    {"WithBindMountsInTheCleanersNamespace",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / "m");
         fs::create_directories(tmp / "sub-with-mount/m");
         return Holders{};
     },
     [](const fs::path& outside, const fs::path& tmp) {
         return bind_mount(outside / "keep", tmp / "m") &&
                bind_mount(outside / "keep", tmp / "sub-with-mount/m");
     },
     {"m", "sub-with-mount"},
     {},
     {"sub-with-mount/m"}},
};

void PrintTo(const HostilePart& part, std::ostream* out) {
    *out << part.name;
}

class HostileFolder : public ::testing::TestWithParam<HostilePart> {};

// One hostile temporary folder with everything that could lead the cleaner out of it. The run
// must leave the folder beside it exactly as it was, keep what is in use, and count exactly
// what the fixture removes and keeps.
TEST_P(HostileFolder, NothingOutsideTheFoldersChangesAndTheCountsMatchWhatHappened) {
    const HostilePart& part = GetParam();
    Reaper reaper(120);
    FixtureFolder root;
    const fs::path outside = root / "outside";
    // Read with a backslash as a separator, this temporary folder would be outside/tmp.
    const fs::path tmp = root / "outside\\tmp";
    const std::vector<ChildProcess> in_use = make_hostile_folder(root.path(), outside, tmp);
    const Holders holders = part.make ? part.make(tmp) : Holders{};
    if (!holders.skip.empty()) {
        GTEST_SKIP() << holders.skip;
    }
    const auto outside_before = fingerprint(outside);

    ScopedEnv tmpdir("TMPDIR", tmp.string());
    ScopedEnv windir("WINDIR", std::nullopt);
    ScopedEnv path("PATH", (root / "bin").string());
    const fs::path previous_folder = fs::current_path();
    fs::current_path(outside);
    std::optional<std::string> answer;
    if (part.mount) {
        answer = run_with_private_mounts([&]() -> std::optional<std::string> {
            if (!part.mount(outside, tmp)) {
                return std::nullopt;
            }
            return native::clean_junk_files();
        });
    } else {
        answer = native::clean_junk_files();
    }
    fs::current_path(previous_folder);
    if (!answer) {
        GTEST_SKIP() << "this process may not make a mount namespace of its own and mount in it";
    }

    // Nothing outside changed: names, kinds, sizes and contents.
    EXPECT_EQ(fingerprint(outside), outside_before);
    // What is in use stays, and so does what is neither file nor folder; the rest is gone.
    const std::set<std::string> kept = joined(hostile_kept, part.kept);
    EXPECT_EQ(top_level_names(tmp), joined(kept, hostile_uncounted));
    EXPECT_EQ(read_file(tmp / "held"), "kept");
    EXPECT_EQ(read_file(tmp / "held-sub/deeper/held"), "kept");
    for (const std::string& entry : part.whole) {
        EXPECT_TRUE(exists_as_itself(tmp / entry)) << entry;
    }
    EXPECT_EQ(*answer, junk_answer(hostile_removed.size() + part.removed.size(), kept.size()));
}

INSTANTIATE_TEST_SUITE_P(JunkSafety, HostileFolder, ::testing::ValuesIn(hostile_parts),
                         [](const ::testing::TestParamInfo<HostilePart>& param) {
                             return std::string(param.param.name);
                         });

// Where the cleaner runs for a case.
enum class Runner {
    here,                   // in this process
    own_network_namespace,  // in a child with a network namespace of its own
    without_socket_table,   // in a child refused every netlink socket, as by a filter
    as_nobody,              // in a child that has become the user nobody
};

constexpr uid_t nobody = 65534;

// The cleaner's answer, run as `runner` says on the environment in place; nullopt with the
// reason when it cannot run so here.
std::optional<std::string> clean_as(Runner runner, std::string& why_not) {
    const auto in_child = [&why_not](const std::function<bool()>& prepare,
                                     const std::string& reason) {
        auto answer = run_in_child([&prepare]() -> std::optional<std::string> {
            if (!prepare()) {
                return std::nullopt;
            }
            return native::clean_junk_files();
        });
        if (!answer) {
            why_not = reason;
        }
        return answer;
    };
    switch (runner) {
        case Runner::here:
            return native::clean_junk_files();
        case Runner::own_network_namespace:
            return in_child([] { return ::unshare(CLONE_NEWNET) == 0; },
                            "cannot give the cleaner a network namespace of its own");
        case Runner::without_socket_table:
            return in_child(refuse_netlink_sockets,
                            "cannot install a system call filter that refuses netlink");
        case Runner::as_nobody:
            if (::geteuid() != 0) {
                why_not = "starting the cleaner as nobody needs root";
                return std::nullopt;
            }
            return in_child([] { return become_user(nobody); }, "cannot become nobody here");
    }
    return std::nullopt;
}

// Holders for some cases, named so that a case can hold several of them at once.
Holders socket_bound_by_a_relative_name(const fs::path& tmp) {
    fs::create_directories(tmp / "job");
    const fs::path previous = fs::current_path();
    fs::current_path(tmp / "job");
    Holders holders = listening_at("./s");
    fs::current_path(previous);
    return holders;
}

Holders socket_renamed_after_binding(const fs::path& tmp) {
    fs::create_directories(tmp / "moved");
    Holders holders = listening_at(tmp / "moved/bound");
    if (holders.skip.empty()) {
        fs::rename(tmp / "moved/bound", tmp / "moved/now");
    }
    return holders;
}

Holders socket_with_a_newline_in_its_name(const fs::path& tmp) {
    fs::create_directories(tmp / "odd");
    return listening_at(tmp / "odd/a\nb");
}

Holders stale_socket(const fs::path& path) {
    Holders holders = listening_at(path);
    holders.held.clear();  // closed: bound by nobody any more
    return holders;
}

// A case for the user nobody: the fixture's free folder and `own` become nobody's, and a file
// of nobody's `name` is held by a process of this (root's) user as `hold` does it.
Holders own_file_of_nobody(const fs::path& tmp, const std::string& name,
                           Holders (*hold)(const fs::path&)) {
    if (::geteuid() != 0) {
        return skipped("handing files to nobody needs root");
    }
    write_file(tmp / name, "kept");
    hand_over(tmp, {"free", name}, nobody);
    return hold(tmp / name);
}

struct InUseCase {
    const char* name;
    // Makes the case's entries in the temporary folder and what holds them.
    std::function<Holders(const fs::path& tmp)> make;
    std::set<std::string> kept;      // top-level entries left, counted as skipped
    std::set<std::string> removed;   // top-level entries removed, counted as cleaned
    std::vector<std::string> whole;  // entries below the top that are left too
    Runner runner = Runner::here;
};

const InUseCase in_use_cases[] = {
    {"SocketBoundByARelativeName", socket_bound_by_a_relative_name, {"job"}, {}, {"job/s"}},
    {"SocketRenamedAfterBinding", socket_renamed_after_binding, {"moved"}, {}, {"moved/now"}},
    {"SocketWithANewlineInItsName", socket_with_a_newline_in_its_name, {"odd"}, {}, {"odd/a\nb"}},
    {"LiveSocketAtTheTop",
     [](const fs::path& tmp) { return listening_at(tmp / "live.sock"); },
     {"live.sock"},
     {},
     {}},
    {"StaleSocketAtTheTop",
     [](const fs::path& tmp) { return stale_socket(tmp / "stale.sock"); },
     {},
     {"stale.sock"},
     {}},
    {"LiveSocketsBoundInAnotherNetworkNamespace",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / ".X11-unix");
         return listening_in_another_network_namespace({tmp / "top.sock", tmp / ".X11-unix/X0"});
     },
     {"top.sock", ".X11-unix"},
     {},
     {".X11-unix/X0"}},
    {"LiveSocketWhileTheCleanerHasANetworkNamespaceOfItsOwn",
     [](const fs::path& tmp) { return listening_at(tmp / "host.sock"); },
     {"host.sock"},
     {},
     {},
     Runner::own_network_namespace},
    // Without the table no socket file can be told live or stale: all of them stay.
    {"EverySocketFileWhileTheSocketTableIsRefused",
     [](const fs::path& tmp) {
         return all_of({socket_bound_by_a_relative_name(tmp), socket_renamed_after_binding(tmp),
                        socket_with_a_newline_in_its_name(tmp), listening_at(tmp / "live.sock"),
                        stale_socket(tmp / "stale.sock")});
     },
     {"job", "moved", "odd", "live.sock", "stale.sock"},
     {},
     {"job/s", "moved/now", "odd/a\nb"},
     Runner::without_socket_table},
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
    {"FileMappedOnlyByThreadsOfAnEndedLeader",
     [](const fs::path& tmp) {
         write_file(tmp / "mapped-by-thread", "kept");
         return mapped_by_threads_of_an_ended_leader(tmp / "mapped-by-thread");
     },
     {"mapped-by-thread"},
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
         return Holders{{keep(std::move(*child))}, {}, {}};
     },
     {"jail"},
     {},
     {"jail/root/inside"}},
    {"TopFolderThatIsAProcessCurrentFolder",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / "running");
         write_file(tmp / "running/output", "kept");
         return Holders{{keep(ChildProcess::sleeper(std::nullopt, tmp / "running"))}, {}, {}};
     },
     {"running"},
     {},
     {"running/output"}},
    // What a service with a private temporary folder has: its folder under ours is the source
    // of the bind mount that is its /tmp.
    {"FolderThatIsABindSourceInAnotherMountNamespace",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / "private/tmp");
         write_file(tmp / "private/tmp/made-by-the-service", "kept");
         fs::create_directories(tmp.parent_path() / "service-tmp");
         return bound_in_another_mount_namespace(tmp / "private/tmp",
                                                 tmp.parent_path() / "service-tmp");
     },
     {"private"},
     {},
     {"private/tmp/made-by-the-service"}},
    {"FolderThatIsAMountPointOnlyInAnotherMountNamespace",
     [](const fs::path& tmp) {
         fs::create_directories(tmp / "mounted-there");
         return mounted_in_another_mount_namespace(tmp / "mounted-there");
     },
     {"mounted-there"},
     {},
     {}},
    {"FileThatIsAMountPointOnlyInAnotherMountNamespace",
     [](const fs::path& tmp) {
         write_file(tmp / "resolv.conf");
         write_file(tmp.parent_path() / "resolv.conf.source", "kept");
         return bound_in_another_mount_namespace(tmp.parent_path() / "resolv.conf.source",
                                                 tmp / "resolv.conf");
     },
     {"resolv.conf"},
     {},
     {}},
    {"BackingFileOfAnAttachedLoopDevice",
     [](const fs::path& tmp) { return backing_a_loop_device(tmp / "disk.img"); },
     {"disk.img"},
     {},
     {}},
    // Run by nobody, who is not shown what root's processes hold: the kernel still tells the
    // owner of a file whether another process has it open.
    {"OwnFileHeldOpenByAnotherUsersProcess",
     [](const fs::path& tmp) { return own_file_of_nobody(tmp, "held", held_open_by_a_child); },
     {"held"},
     {},
     {},
     Runner::as_nobody},
    {"OwnFileMappedByAnotherUsersProcess",
     [](const fs::path& tmp) { return own_file_of_nobody(tmp, "mapped", mapped_by_a_child); },
     {"mapped"},
     {},
     {},
     Runner::as_nobody},
};

void PrintTo(const InUseCase& c, std::ostream* out) {
    *out << c.name;
}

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
    const Holders holders = c.make(tmp);
    if (!holders.skip.empty()) {
        GTEST_SKIP() << holders.skip;
    }

    ScopedEnv tmpdir("TMPDIR", tmp.string());
    ScopedEnv windir("WINDIR", std::nullopt);
    ScopedEnv path("PATH", (root / "bin").string());
    std::string why_not;
    const auto answer = clean_as(c.runner, why_not);
    if (!answer) {
        GTEST_SKIP() << why_not;
    }

    EXPECT_EQ(top_level_names(tmp), c.kept);
    for (const std::string& entry : c.whole) {
        EXPECT_TRUE(exists_as_itself(tmp / entry)) << entry;
    }
    if (holders.still_in_use) {
        EXPECT_EQ(holders.still_in_use(), "");
    }
    EXPECT_EQ(*answer, junk_answer(c.removed.size() + 1, c.kept.size()));  // "free" went
}

INSTANTIATE_TEST_SUITE_P(JunkSafety, InUse, ::testing::ValuesIn(in_use_cases),
                         [](const ::testing::TestParamInfo<InUseCase>& param) {
                             return std::string(param.param.name);
                         });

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
    EXPECT_EQ(answer, junk_answer(2, 1));
}

}  // namespace
}  // namespace sysapi_posix_test
