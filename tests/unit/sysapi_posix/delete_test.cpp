#include <gtest/gtest.h>
#include <sys/mount.h>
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
    // The held top folder is emptied, then cannot go itself.
    EXPECT_EQ(error_code(system.delete_tree((root / "top").string())),
              static_cast<unsigned long>(sharing_violation));
    EXPECT_TRUE(fs::is_directory(root / "top"));
    EXPECT_FALSE(exists_as_itself(root / "top/inside"));
}

// Unmounts on the way out, whatever the test did.
class ScopedMount {
  public:
    explicit ScopedMount(const fs::path& where) : where_(where) {
        mounted_ = ::mount("quorvane-test", where.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~ScopedMount() {
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    bool mounted() const { return mounted_; }

  private:
    fs::path where_;
    bool mounted_ = false;
};

TEST(DeleteTree, NeverEntersAFolderMountedFromAnotherFileSystem) {
    FixtureFolder root;
    fs::create_directories(root / "tree/mounted");
    fs::create_directories(root / "top-mounted");
    ScopedMount inner(root / "tree/mounted");
    ScopedMount top(root / "top-mounted");
    if (!inner.mounted() || !top.mounted()) {
        GTEST_SKIP() << "this process may not mount a file system";
    }
    write_file(root / "tree/mounted/precious", "kept");
    write_file(root / "top-mounted/precious", "kept");

    sysapi::System& system = sysapi::platform_system();
    EXPECT_FALSE(system.delete_tree((root / "tree").string()));
    EXPECT_FALSE(system.delete_tree((root / "top-mounted").string()));
    EXPECT_EQ(read_file(root / "tree/mounted/precious"), "kept");
    EXPECT_EQ(read_file(root / "top-mounted/precious"), "kept");
}

}  // namespace
}  // namespace sysapi_posix_test
