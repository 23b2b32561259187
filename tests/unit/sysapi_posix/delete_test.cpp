#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "fixtures.hpp"
#include "posix_error.hpp"
#include "sysapi/system.hpp"

namespace sysapi_posix_test {
namespace {

namespace fs = std::filesystem;
using sysapi::posix::sharing_violation;

unsigned long error_code(const sysapi::Status& status) {
    return status ? 0 : status.error().code;
}

TEST(DeleteFile, RemovesThePathItself) {
    FixtureFolder root;
    fs::create_directory(root / "tmp");
    write_file(root / "target", "kept");
    write_file(root / "tmp/read-only");
    fs::permissions(root / "tmp/read-only", fs::perms::owner_read);
    fs::create_symlink(root / "target", root / "tmp/link");
    fs::create_symlink(root / "missing", root / "tmp/dangling");
    write_file(root / "victim", "kept");
    write_file(root / "tmp/..\\victim");
    fs::create_directory(root / "tmp/folder");

    struct Case {
        std::string path;
        unsigned long code;
    };
    const Case cases[] = {
        {(root / "tmp/read-only").string(), 0},      {(root / "tmp/link").string(), 0},
        {(root / "tmp/dangling").string(), 0},       {(root / "tmp/..\\victim").string(), 0},
        {(root / "tmp/missing").string(), ENOENT},   {(root / "tmp/folder").string(), EISDIR},
        {(root / "tmp/folder/..").string(), EINVAL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_code(sysapi::platform_system().delete_file(c.path)), c.code) << c.path;
        if (c.code == 0) {
            EXPECT_FALSE(exists_as_itself(c.path)) << c.path;
        }
    }
    EXPECT_EQ(read_file(root / "target"), "kept");
    EXPECT_EQ(read_file(root / "victim"), "kept");
    EXPECT_TRUE(fs::is_directory(root / "tmp/folder"));
}

TEST(DeleteFile, FailsWithASharingViolationWhileAnotherProcessHoldsTheFile) {
    Reaper reaper;
    FixtureFolder root;
    write_file(root / "held", "kept");
    ChildProcess holder = ChildProcess::sleeper(root / "held", std::nullopt);

    sysapi::System& system = sysapi::platform_system();
    EXPECT_EQ(error_code(system.delete_file((root / "held").string())),
              static_cast<unsigned long>(sharing_violation));
    EXPECT_EQ(read_file(root / "held"), "kept");

    // Outside a run every removal looks afresh: once the holder has gone the file goes.
    holder.stop();
    EXPECT_TRUE(system.delete_file((root / "held").string()));
    EXPECT_FALSE(exists_as_itself(root / "held"));
}

TEST(DeleteFile, AFileThisProcessHoldsOpenIsHeldToo) {
    FixtureFolder root;
    write_file(root / "open-here", "kept");
    std::FILE* open_here = std::fopen((root / "open-here").c_str(), "r");
    ASSERT_NE(open_here, nullptr);
    EXPECT_EQ(error_code(sysapi::platform_system().delete_file((root / "open-here").string())),
              static_cast<unsigned long>(sharing_violation));
    std::fclose(open_here);
    EXPECT_TRUE(sysapi::platform_system().delete_file((root / "open-here").string()));
}

TEST(DeleteFile, ARemovalRunUsesTheSnapshotTakenAtItsStartUntilTheRunEnds) {
    Reaper reaper;
    FixtureFolder root;
    write_file(root / "held", "kept");
    ChildProcess holder = ChildProcess::sleeper(root / "held", std::nullopt);

    sysapi::System& system = sysapi::platform_system();
    system.begin_removal_run();
    holder.stop();
    EXPECT_EQ(error_code(system.delete_file((root / "held").string())),
              static_cast<unsigned long>(sharing_violation));
    (void)system.temp_folder();  // any call outside listing and removal ends the run
    EXPECT_TRUE(system.delete_file((root / "held").string()));
}

TEST(DeleteTree, RemovesEverythingInsideAndNeverFollowsALink) {
    FixtureFolder root;
    fs::create_directories(root / "outside/inner");
    write_file(root / "outside/inner/precious", "kept");
    write_file(root / "outside/file", "kept");

    const fs::path tree = root / "tmp/tree";
    fs::create_directories(tree / "a/b/c");
    fs::create_directories(tree / "..\\..\\outside");
    write_file(tree / "..\\..\\outside/file");
    write_file(tree / "a/one");
    write_file(tree / "a/b/two");
    write_file(tree / "a/b/c/read-only");
    fs::permissions(tree / "a/b/c/read-only", fs::perms::owner_read);
    fs::create_symlink(root / "outside", tree / "a/link-to-folder");
    fs::create_symlink(root / "outside/file", tree / "a/b/link-to-file");
    fs::create_symlink(root / "missing", tree / "dangling");
    ASSERT_EQ(::mkfifo((tree / "a/fifo").c_str(), 0600), 0);
    fs::path deep = tree / "deep";
    for (int level = 0; level < 300; ++level) {
        deep /= "d";
    }
    fs::create_directories(deep);
    write_file(deep / "bottom");
    for (int i = 0; i < 500; ++i) {
        write_file(tree / "a/b" / ("many-" + std::to_string(i)));
    }

    EXPECT_TRUE(sysapi::platform_system().delete_tree(tree.string()));
    EXPECT_FALSE(exists_as_itself(tree));
    EXPECT_TRUE(fs::is_directory(root / "tmp"));
    EXPECT_EQ(read_file(root / "outside/inner/precious"), "kept");
    EXPECT_EQ(read_file(root / "outside/file"), "kept");
}

TEST(DeleteTree, TopPathThatIsNoFolderEntry) {
    FixtureFolder root;
    fs::create_directories(root / "target/inner");
    write_file(root / "target/inner/precious", "kept");
    write_file(root / "file", "kept");
    fs::create_directory(root / "tmp");
    fs::create_symlink(root / "target", root / "tmp/link-to-folder");
    fs::create_symlink(root / "file", root / "tmp/link-to-file");
    fs::create_symlink(root / "missing", root / "tmp/dangling");
    write_file(root / "tmp/plain-file", "kept");

    struct Case {
        const char* name;
        unsigned long code;
        bool removed;
    };
    const Case cases[] = {
        {"link-to-folder", 0, true},  // removed as the link, the folder it points to kept
        {"link-to-file", ENOTDIR, false}, {"dangling", ENOTDIR, false},
        {"plain-file", ENOTDIR, false},   {"missing", ENOENT, false},
    };
    for (const Case& c : cases) {
        const fs::path path = root / "tmp" / c.name;
        EXPECT_EQ(error_code(sysapi::platform_system().delete_tree(path.string())), c.code)
            << c.name;
        EXPECT_EQ(exists_as_itself(path), !c.removed && c.code != ENOENT) << c.name;
    }
    EXPECT_EQ(read_file(root / "target/inner/precious"), "kept");
    EXPECT_EQ(read_file(root / "file"), "kept");
}

TEST(DeleteTree, RefusesAPathThatNamesAFolderByDots) {
    FixtureFolder root;
    fs::create_directories(root / "tmp/sub");
    write_file(root / "tmp/kept", "kept");
    for (const char* suffix : {"/tmp/sub/..", "/tmp/sub/.", "/tmp/sub/../"}) {
        EXPECT_EQ(error_code(sysapi::platform_system().delete_tree(root.path().string() + suffix)),
                  static_cast<unsigned long>(EINVAL))
            << suffix;
    }
    EXPECT_EQ(read_file(root / "tmp/kept"), "kept");
    EXPECT_TRUE(fs::is_directory(root / "tmp/sub"));
}

TEST(DeleteTree, StopsAtAFileAnotherProcessHoldsAndKeepsItsPath) {
    Reaper reaper;
    FixtureFolder root;
    const fs::path tree = root / "tree";
    fs::create_directories(tree / "sub/deeper");
    write_file(tree / "sub/deeper/held", "kept");
    for (int i = 0; i < 20; ++i) {
        write_file(tree / ("file-" + std::to_string(i)));
        write_file(tree / "sub" / ("file-" + std::to_string(i)));
    }
    ChildProcess holder = ChildProcess::sleeper(tree / "sub/deeper/held", std::nullopt);

    EXPECT_EQ(error_code(sysapi::platform_system().delete_tree(tree.string())),
              static_cast<unsigned long>(sharing_violation));
    EXPECT_EQ(read_file(tree / "sub/deeper/held"), "kept");
}

TEST(DeleteTree, AFolderThatIsAnotherProcessCurrentFolderIsHeld) {
    Reaper reaper;
    FixtureFolder root;
    fs::create_directories(root / "tree/busy");
    write_file(root / "tree/busy/inside", "kept");
    fs::create_directories(root / "top");
    write_file(root / "top/inside");
    ChildProcess in_sub = ChildProcess::sleeper(std::nullopt, root / "tree/busy");
    ChildProcess in_top = ChildProcess::sleeper(std::nullopt, root / "top");

    sysapi::System& system = sysapi::platform_system();
    // A held sub-folder is not entered; the removal stops there.
    EXPECT_EQ(error_code(system.delete_tree((root / "tree").string())),
              static_cast<unsigned long>(sharing_violation));
    EXPECT_EQ(read_file(root / "tree/busy/inside"), "kept");
    // The same rule for the top folder: held, it is not entered.
    EXPECT_EQ(error_code(system.delete_tree((root / "top").string())),
              static_cast<unsigned long>(sharing_violation));
    EXPECT_EQ(read_file(root / "top/inside"), "junk");
}

std::string code_text(const sysapi::Status& status) {
    return std::to_string(error_code(status));
}

TEST(DeleteTree, NeverEntersAMountPointWhateverIsMountedThere) {
    Reaper reaper;
    FixtureFolder root;
    fs::create_directories(root / "outside/keep");
    write_file(root / "outside/keep/precious", "kept");
    for (const char* folder : {"tree/tmpfs", "tree/bound", "top-tmpfs", "top-bound"}) {
        fs::create_directories(root / folder);
    }
    write_file(root / "tree/file");
    // A bind mount of a folder of the same file system has the same device number as the
    // folder it lies in: only the mount itself tells it apart.
    const auto outcome = run_with_private_mounts([&]() -> std::optional<std::string> {
        if (!mount_tmpfs(root / "tree/tmpfs") || !mount_tmpfs(root / "top-tmpfs") ||
            !bind_mount(root / "outside/keep", root / "tree/bound") ||
            !bind_mount(root / "outside/keep", root / "top-bound")) {
            return std::nullopt;
        }
        write_file(root / "tree/tmpfs/precious", "kept");
        write_file(root / "top-tmpfs/precious", "kept");
        sysapi::System& system = sysapi::platform_system();
        std::string codes = code_text(system.delete_tree((root / "tree").string()));
        for (const char* top : {"top-tmpfs", "top-bound"}) {
            codes += ' ';
            codes += code_text(system.delete_tree((root / top).string()));
        }
        for (const char* kept : {"tree/tmpfs/precious", "top-tmpfs/precious"}) {
            codes += ' ';
            codes += read_file(root / kept);
        }
        return codes;
    });
    if (!outcome) {
        GTEST_SKIP() << "this process may not make a mount namespace of its own and mount in it";
    }
    const std::string busy = std::to_string(EBUSY);
    EXPECT_EQ(*outcome, busy + " " + busy + " " + busy + " kept kept");
    EXPECT_EQ(read_file(root / "outside/keep/precious"), "kept");
    EXPECT_TRUE(fs::is_directory(root / "tree/bound"));
}

TEST(DeleteTree, AMountPointOfAnotherNamespaceIsLeftThoughTheSystemWouldLetItGo) {
    Reaper reaper;
    FixtureFolder root;
    fs::create_directories(root / "tree/mounted");
    for (int i = 0; i < 200; ++i) {
        write_file(root / "tree" / ("file-" + std::to_string(i)));
    }
    fs::create_directories(root / "tree/sub");
    write_file(root / "tree/sub/inner");
    // The folder is a mount point in another mount namespace but none here, so the kernel
    // would let it be removed here, and would detach that namespace's mount for it. Seen
    // through that namespace it is a mount point of the tree walked, which the kernel lets go
    // of all the same.
    MountHolder holder({root / "tree/mounted"});
    if (!holder.mounted()) {
        GTEST_SKIP() << "this process may not make a mount namespace of its own and mount in it";
    }
    const fs::path there = holder.root() / fs::relative(root / "tree", "/");
    sysapi::System& system = sysapi::platform_system();
    for (const fs::path& tree : {root / "tree", there}) {
        EXPECT_EQ(error_code(system.delete_tree(tree.string())),
                  static_cast<unsigned long>(sharing_violation))
            << tree;
    }
    EXPECT_TRUE(fs::is_directory(root / "tree/mounted"));
    struct stat mounted {};
    struct stat tree {};
    ASSERT_EQ(::stat((there / "mounted").c_str(), &mounted), 0);
    ASSERT_EQ(::stat((root / "tree").c_str(), &tree), 0);
    EXPECT_NE(mounted.st_dev, tree.st_dev) << "the other namespace's mount was detached";
}

TEST(DeleteTree, RemovesATreeDeeperThanTheDescriptorLimitAllows) {
    FixtureFolder root;
    make_deep_tree(root / "tree", 400);
    write_file(root / "tree/d/d/d/side");

    std::size_t open_now = 0;
    for ([[maybe_unused]] const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        ++open_now;
    }
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    rlimit tight = previous;
    tight.rlim_cur = open_now + 16;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const sysapi::Status removed = sysapi::platform_system().delete_tree((root / "tree").string());
    ::setrlimit(RLIMIT_NOFILE, &previous);

    EXPECT_EQ(error_code(removed), 0U);
    EXPECT_FALSE(exists_as_itself(root / "tree"));
}

TEST(DeleteTree, KeepsAFolderWithALiveSocketAndRemovesAStaleOne) {
    FixtureFolder root;
    fs::create_directories(root / "live/deeper");
    fs::create_directories(root / "stale");
    ListeningSocket live(root / "live/deeper/socket");
    ListeningSocket stale(root / "stale/socket");
    if (!live.listening() || !stale.listening()) {
        GTEST_SKIP() << "cannot bind a Unix socket under " << root.path();
    }
    stale.close();  // its file stays behind, bound by no one

    sysapi::System& system = sysapi::platform_system();
    EXPECT_EQ(error_code(system.delete_tree((root / "live").string())),
              static_cast<unsigned long>(sharing_violation));
    EXPECT_TRUE(exists_as_itself(root / "live/deeper/socket"));
    EXPECT_TRUE(system.delete_tree((root / "stale").string()));
    EXPECT_FALSE(exists_as_itself(root / "stale"));
}

}  // namespace
}  // namespace sysapi_posix_test
