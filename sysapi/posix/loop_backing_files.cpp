#include "loop_backing_files.hpp"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <string_view>

#include "directory_reader.hpp"
#include "proc_files.hpp"
#include "unique_fd.hpp"

namespace sysapi::posix {

namespace {

constexpr std::string_view deleted_suffix = " (deleted)";

// The backing file by the path sysfs shows, as this process's root sees it. A file removed
// already (shown "(deleted)") has no entry left to protect.
void add_by_path(HeldOpenFiles& held, std::string path) {
    while (!path.empty() && path.back() == '\n') {
        path.pop_back();
    }
    if (path.empty() || (path.size() >= deleted_suffix.size() &&
                         path.compare(path.size() - deleted_suffix.size(), deleted_suffix.size(),
                                      deleted_suffix) == 0)) {
        return;
    }
    struct statx stx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                STATX_INO, &stx) == 0) {
        held.add(file_id_of(stx));
    }
}

}  // namespace

void add_loop_backing_files(HeldOpenFiles& held) {
    UniqueFd block(::open("/sys/block", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!block) {
        return;
    }
    DirectoryReader devices(8 * 1024);
    for (;;) {
        auto next = devices.next(block.get());
        if (!next || !next.value()) {
            return;
        }
        const std::string name = next.value()->name;
        if (name.rfind("loop", 0) != 0) {
            continue;
        }
        // Only an attached device has this.
        const auto backing_file =
            read_proc_file(block.get(), (name + "/loop/backing_file").c_str());
        if (!backing_file) {
            continue;
        }
        UniqueFd device(::open(("/dev/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        loop_info64 info{};
        if (device && ::ioctl(device.get(), LOOP_GET_STATUS64, &info) == 0) {
            // The kernel's own encoding of a device number, which is the C library's as well.
            held.add(FileId{static_cast<dev_t>(info.lo_device), static_cast<ino_t>(info.lo_inode)});
        } else {
            add_by_path(held, *backing_file);
        }
    }
}

}  // namespace sysapi::posix
