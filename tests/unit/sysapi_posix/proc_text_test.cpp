#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "bound_socket_files.hpp"
#include "proc_files.hpp"
#include "proc_maps.hpp"
#include "proc_mountinfo.hpp"

namespace sysapi_posix_test {
namespace {

TEST(Mountinfo, GivesIdsDeviceRootMountPointAndTypeWithPathsUnescaped) {
    struct Case {
        const char* line;
        std::uint64_t id;
        std::uint64_t parent;
        unsigned major;
        unsigned minor;
        const char* root;
        const char* mount_point;
        const char* type;
    };
    const Case cases[] = {
        {"36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue", 36, 35,
         98, 0, "/mnt1", "/mnt2", "ext3"},
        {"21 27 0:20 / /proc rw,relatime - proc proc rw", 21, 27, 0, 20, "/", "/proc", "proc"},
        {"40 27 254:0 /tmp/a\\040b /srv/new\\012line rw shared:1 shared:7 - ext4 /dev/vda rw", 40,
         27, 254, 0, "/tmp/a b", "/srv/new\nline", "ext4"},
        {"41 27 254:0 /back\\134slash /tab\\011 rw - ext4 /dev/vda rw", 41, 27, 254, 0,
         "/back\\slash", "/tab\t", "ext4"},
        // A backslash without three octal digits is the kernel's no more than any character.
        {"42 27 259:65536 /lone\\ /short\\04 rw - fuse.sshfs host: rw", 42, 27, 259, 65536,
         "/lone\\", "/short\\04", "fuse.sshfs"},
        {"43 27 0:55 /gone//deleted /x rw - tmpfs tmpfs rw", 43, 27, 0, 55, "/gone//deleted", "/x",
         "tmpfs"},
    };
    std::string text;
    for (const Case& c : cases) {
        text += c.line;
        text += '\n';
    }
    text += "not a mountinfo line\n\n7 8 9 /a\n";
    const auto lines = sysapi::posix::parse_mountinfo(text);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const Case& c = cases[at];
        EXPECT_EQ(lines[at].id, c.id) << c.line;
        EXPECT_EQ(lines[at].parent, c.parent) << c.line;
        EXPECT_EQ(lines[at].major, c.major) << c.line;
        EXPECT_EQ(lines[at].minor, c.minor) << c.line;
        EXPECT_EQ(lines[at].root, c.root) << c.line;
        EXPECT_EQ(lines[at].mount_point, c.mount_point) << c.line;
        EXPECT_EQ(lines[at].type, c.type) << c.line;
    }
    EXPECT_EQ(sysapi::posix::first_mount_id(text), 36U);
    EXPECT_EQ(sysapi::posix::first_mount_id("1234 1 0:1 / / rw"), 1234U);  // cut short
    EXPECT_EQ(sysapi::posix::first_mount_id(""), 0U);
    EXPECT_EQ(sysapi::posix::first_mount_id("x 1 0:1 / / rw\n"), 0U);
}

TEST(DeviceFromKernel, SplitsTheKernelsTwelveAndTwentyBits) {
    struct Case {
        std::uint32_t encoded;
        unsigned major;
        unsigned minor;
    };
    const Case cases[] = {{0x0FE00000U, 254, 0},
                          {0x00800001U, 8, 1},
                          {0x1234567U, 0x12, 0x34567},
                          {0xFFFFFFFFU, 0xFFF, 0xFFFFF},
                          {0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(sysapi::posix::device_from_kernel(c.encoded), makedev(c.major, c.minor))
            << c.encoded;
    }
}

TEST(StatusUserIds, TakesTheFourIdsOfTheUidLineOnly) {
    struct Case {
        const char* name;
        const char* status;
        std::vector<uid_t> ids;
    };
    const Case cases[] = {
        {"four ids",
         "Name:\tsleep\nUmask:\t0022\nUid:\t1000\t0\t65534\t4294967294\nGid:\t5\t5\t5\t5\n",
         {1000, 0, 65534, 4294967294U}},
        {"a name that looks like the line", "Name:\tUid:\t7\nUid:\t1\t2\t3\t4\n", {1, 2, 3, 4}},
        {"last line without a newline", "Name:\tx\nUid:\t0\t0\t0\t0", {0, 0, 0, 0}},
        {"no Uid line", "Name:\tx\nGid:\t0\t0\t0\t0\n", {}},
        {"not a number", "Name:\tx\nUid:\tzero\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sysapi::posix::status_user_ids(c.status), c.ids) << c.name;
    }
}

TEST(MapsLine, GivesRangeDeviceInodeAndPath) {
    struct Case {
        const char* line;
        bool parsed;
        std::uint64_t start;
        std::uint64_t stop;
        unsigned major;
        unsigned minor;
        std::uint64_t inode;
        const char* path;
    };
    const Case cases[] = {
        {"55d0c0a00000-55d0c0a21000 r--p 00000000 fe:01 1835121    /usr/bin/sleep", true,
         0x55d0c0a00000, 0x55d0c0a21000, 0xfe, 0x01, 1835121, "/usr/bin/sleep"},
        {"7ffd1a2b3000-7ffd1a2d4000 rw-p 00000000 00:00 0          [stack]", true, 0x7ffd1a2b3000,
         0x7ffd1a2d4000, 0, 0, 0, "[stack]"},
        {"ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0  [vsyscall]", true,
         0xffffffffff600000, 0xffffffffff601000, 0, 0, 0, "[vsyscall]"},
        {"7f0000000000-7f0000001000 rw-s 00000000 00:05 42 /a file with blanks (deleted)", true,
         0x7f0000000000, 0x7f0000001000, 0, 5, 42, "/a file with blanks (deleted)"},
        {"7f0000000000-7f0000001000 rw-p 00000000 00:00 0", true, 0x7f0000000000, 0x7f0000001000, 0,
         0, 0, ""},
        {"not a maps line", false, 0, 0, 0, 0, 0, ""},
        {"", false, 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        sysapi::posix::MapsLine line;
        ASSERT_EQ(sysapi::posix::parse_maps_line(c.line, line), c.parsed) << c.line;
        if (!c.parsed) {
            continue;
        }
        EXPECT_EQ(line.start, c.start) << c.line;
        EXPECT_EQ(line.stop, c.stop) << c.line;
        EXPECT_EQ(line.major, c.major) << c.line;
        EXPECT_EQ(line.minor, c.minor) << c.line;
        EXPECT_EQ(line.inode, c.inode) << c.line;
        EXPECT_EQ(line.path, c.path) << c.line;
    }
    int lines = 0;
    sysapi::posix::for_each_maps_line("1000-2000 r--p 0 00:00 0\nbroken\n3000-4000 r--p 0 00:00 0",
                                      [&lines](const sysapi::posix::MapsLine&) { ++lines; });
    EXPECT_EQ(lines, 2);
}

}  // namespace
}  // namespace sysapi_posix_test
