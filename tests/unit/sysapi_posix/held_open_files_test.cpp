#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "fixtures.hpp"
#include "held_open_files.hpp"
#include "kernel_fixtures.hpp"

namespace sysapi_posix_test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

// Whoever takes the snapshot knows an attached loop device's backing file: by the device's
// own word where the device may be opened (root), by the path the system shows where not.
TEST(HeldOpenFiles, KnowALoopDevicesBackingFileWhetherOrNotTheDeviceMayBeOpened) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "attaching a loop device needs root";
    }
    Reaper reaper;
    FixtureFolder root;
    fs::permissions(root.path(),
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    const fs::path image = root / "disk.img";
    std::ofstream(image).close();
    fs::resize_file(image, 1 << 20);
    std::string why_not;
    const auto device = AttachedLoopDevice::attach(image, why_not);
    if (!device) {
        GTEST_SKIP() << "no loop device of the test's own: " << why_not;
    }
    struct stat st {};
    ASSERT_EQ(::stat(image.c_str(), &st), 0);
    const sysapi::posix::FileId id = sysapi::posix::file_id_of(st);

    for (const uid_t user : {uid_t{0}, nobody}) {
        const auto known = run_in_child([&]() -> std::optional<std::string> {
            if (user != 0 && !become_user(user)) {
                return std::nullopt;
            }
            const auto held = sysapi::posix::HeldOpenFiles::gather([](int) { return false; });
            return std::string(held.holds(id) ? "held" : "not held");
        });
        EXPECT_EQ(known.value_or("cannot become the user"), "held") << "as user " << user;
    }
}

}  // namespace
}  // namespace sysapi_posix_test
