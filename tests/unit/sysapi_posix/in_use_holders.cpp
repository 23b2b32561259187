#include "in_use_holders.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "fixtures.hpp"
#include "kernel_fixtures.hpp"

namespace sysapi_posix_test {

namespace fs = std::filesystem;

namespace {

// The path of `path` as the process `pid` sees it, through its own root and mounts.
fs::path as_seen_by(pid_t pid, const fs::path& path) {
    return fs::path("/proc") / std::to_string(pid) / "root" / path.relative_path();
}

bool connects(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return connected;
}

bool map_and_close(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    void* map = ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);  // the mapping alone holds the file now
    return map != MAP_FAILED;
}

Holders held_by_child(std::optional<ChildProcess> child, const std::string& reason) {
    if (!child) {
        return skipped(reason);
    }
    return Holders{{keep(std::move(*child))}, {}, {}};
}

}  // namespace

Holders skipped(std::string reason) {
    return Holders{{}, std::move(reason), {}};
}

Holders all_of(std::vector<Holders> parts) {
    Holders all;
    std::vector<std::function<std::string()>> checks;
    for (Holders& part : parts) {
        if (!part.skip.empty()) {
            return skipped(part.skip);
        }
        all.held.insert(all.held.end(), part.held.begin(), part.held.end());
        if (part.still_in_use) {
            checks.push_back(part.still_in_use);
        }
    }
    if (!checks.empty()) {
        all.still_in_use = [checks] {
            for (const auto& check : checks) {
                if (std::string broken = check(); !broken.empty()) {
                    return broken;
                }
            }
            return std::string();
        };
    }
    return all;
}

Holders listening_at(const fs::path& path) {
    auto socket = std::make_shared<ListeningSocket>(path);
    if (!socket->listening()) {
        return skipped("cannot bind a Unix socket at " + path.string());
    }
    return Holders{{socket}, {}, {}};
}

Holders listening_in_another_network_namespace(const std::vector<fs::path>& paths) {
    Holders holders = held_by_child(
        ChildProcess::forked([paths] {
            if (::unshare(CLONE_NEWNET) != 0) {
                return false;
            }
            for (const fs::path& path : paths) {
                // Never closed: the child ends, killed, with them.
                if (!(new ListeningSocket(path))->listening()) {
                    return false;
                }
            }
            return true;
        }),
        "cannot bind sockets in a network namespace of its own (unshare CLONE_NEWNET)");
    holders.still_in_use = [paths] {
        for (const fs::path& path : paths) {
            if (!connects(path)) {
                return "nothing listens at " + path.string() + " any more";
            }
        }
        return std::string();
    };
    return holders;
}

Holders held_by_a_thread(const std::function<bool()>& hold, const std::string& what) {
    return held_by_child(ChildProcess::forked([&hold] { return in_lasting_thread(hold); }),
                         "a thread cannot " + what + " here");
}

Holders mapped_by_threads_of_an_ended_leader(const fs::path& file) {
    return held_by_child(ChildProcess::forked_with_ended_leader([file] {
                             return in_lasting_thread([file] { return map_and_close(file); });
                         }),
                         "a process here cannot go on once its main thread has ended");
}

Holders bound_in_another_mount_namespace(const fs::path& source, const fs::path& target) {
    auto child = ChildProcess::forked(
        [source, target] { return enter_private_mount_namespace() && bind_mount(source, target); });
    if (!child) {
        return skipped("this process may not make a mount namespace of its own and mount in it");
    }
    const fs::path there = as_seen_by(child->pid(), target);
    Holders holders = held_by_child(std::move(child), {});
    if (!fs::is_directory(source)) {
        holders.still_in_use = [there, shown = read_file(source)] {
            return read_file(there) == shown ? std::string()
                                             : "the service no longer sees its " + there.string();
        };
        return holders;
    }
    holders.still_in_use = [made = there / "made-after-the-run"] {
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            return "the service can no longer make a file in " + made.parent_path().string() +
                   ": " + std::strerror(errno);
        }
        ::close(fd);
        return std::string();
    };
    return holders;
}

Holders mounted_in_another_mount_namespace(const fs::path& target) {
    auto holder = std::make_shared<MountHolder>(std::vector<fs::path>{target});
    if (!holder->mounted()) {
        return skipped("this process may not make a mount namespace of its own and mount in it");
    }
    const fs::path there = holder->root() / target.relative_path();
    const fs::path beside = target.parent_path();
    Holders holders{{holder}, {}, {}};
    holders.still_in_use = [there, beside] {
        struct stat mounted {};
        struct stat parent {};
        if (::stat(there.c_str(), &mounted) != 0 || ::stat(beside.c_str(), &parent) != 0 ||
            mounted.st_dev == parent.st_dev) {
            return "the mount on " + there.string() + " is gone";
        }
        return std::string();
    };
    return holders;
}

Holders backing_a_loop_device(const fs::path& image) {
    {
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool sized = fd >= 0 && ::ftruncate(fd, 1 << 20) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (!sized) {
            return skipped("cannot make the image " + image.string());
        }
    }
    std::string why_not;
    auto device = AttachedLoopDevice::attach(image, why_not);
    if (!device) {
        return skipped("no loop device of the test's own: " + why_not);
    }
    const fs::path backing_file =
        fs::path("/sys/block") / ("loop" + std::to_string(device->number())) / "loop/backing_file";
    Holders holders{{keep(std::move(*device))}, {}, {}};
    holders.still_in_use = [backing_file, image] {
        const std::string named = read_file(backing_file);
        if (named != image.string() + "\n") {
            return "the loop device now reads " + named;
        }
        return std::string();
    };
    return holders;
}

Holders held_open_by_a_child(const fs::path& file) {
    return Holders{{keep(ChildProcess::sleeper(file, std::nullopt))}, {}, {}};
}

Holders mapped_by_a_child(const fs::path& file) {
    return held_by_child(ChildProcess::forked([file] { return map_and_close(file); }),
                         "cannot map " + file.string());
}

void hand_over(const fs::path& tmp, const std::vector<std::string>& own, uid_t id) {
    fs::permissions(tmp.parent_path(),
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::permissions(tmp, fs::perms::all);
    for (const std::string& name : own) {
        const fs::path top = tmp / name;
        if (::lchown(top.c_str(), id, id) != 0) {
            throw std::runtime_error("cannot hand over " + top.string());
        }
        if (fs::is_directory(fs::symlink_status(top))) {
            for (const auto& entry : fs::recursive_directory_iterator(top)) {
                if (::lchown(entry.path().c_str(), id, id) != 0) {
                    throw std::runtime_error("cannot hand over " + entry.path().string());
                }
            }
        }
    }
}

}  // namespace sysapi_posix_test
