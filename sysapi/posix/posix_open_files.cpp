#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "directory_reader.hpp"
#include "held_open_files.hpp"
#include "proc_files.hpp"
#include "proc_maps.hpp"
#include "unique_fd.hpp"
#include "unix_sockets.hpp"

namespace sysapi::posix {

namespace {

// The device and inode are all that is asked, and the kernel has them without asking the
// file system: a file held on an unresponsive network mount cannot stall the snapshot.
void add_by_stat(HeldOpenFiles& held, int folder_fd, const char* name, int flags = 0) {
    struct statx stx {};
    if (::statx(folder_fd, name, flags | AT_STATX_DONT_SYNC, STATX_INO, &stx) == 0) {
        held.add(
            FileId{makedev(stx.stx_dev_major, stx.stx_dev_minor), static_cast<ino_t>(stx.stx_ino)});
    }
}

void add_open_descriptors(HeldOpenFiles& held, int process_fd, bool own_process,
                          const std::function<bool(int)>& is_own_walk_fd, DirectoryReader& reader) {
    UniqueFd fd_folder(::openat(process_fd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_folder) {
        return;
    }
    reader.clear();
    for (;;) {
        auto next = reader.next(fd_folder.get());
        if (!next || !next.value()) {
            return;
        }
        const RawEntry& entry = *next.value();
        if (own_process) {
            const int number = std::atoi(entry.name);
            if (number == fd_folder.get() || number == process_fd || is_own_walk_fd(number)) {
                continue;
            }
        }
        add_by_stat(held, fd_folder.get(), entry.name);
    }
}

// Mapped files, by the numbers in maps and, where this process may look (root may), by what
// map_files leads to: on stacked file systems the two can differ. Most processes map the same
// libraries, so a file already seen in another process is not looked up again.
void add_mapped_files(HeldOpenFiles& held, int process_fd,
                      std::unordered_set<FileId, FileIdHash>& seen) {
    const auto maps = read_proc_file(process_fd, "maps");
    if (!maps) {
        return;
    }
    UniqueFd map_files(::openat(process_fd, "map_files", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for_each_maps_line(*maps, [&](const MapsLine& line) {
        if (line.inode == 0) {
            return;
        }
        const FileId id{makedev(line.major, line.minor), static_cast<ino_t>(line.inode)};
        if (!seen.insert(id).second) {
            return;
        }
        held.add(id);
        if (map_files) {
            const std::string range(line.range);
            add_by_stat(held, map_files.get(), range.c_str());
        }
    });
}

// A listening socket is held by its inode, not by a path, so no descriptor leads to its file:
// the sockets that running processes have bound are taken from the kernel's table instead.
void add_bound_sockets(HeldOpenFiles& held, int proc_fd) {
    const auto table = read_proc_file(proc_fd, "net/unix");
    if (!table) {
        return;
    }
    for (const std::string& path : bound_socket_paths(*table)) {
        struct statx stx {};
        if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                    STATX_TYPE | STATX_INO, &stx) == 0 &&
            S_ISSOCK(stx.stx_mode)) {
            held.add(FileId{makedev(stx.stx_dev_major, stx.stx_dev_minor),
                            static_cast<ino_t>(stx.stx_ino)});
        }
    }
}

}  // namespace

HeldOpenFiles HeldOpenFiles::gather(const std::function<bool(int)>& is_own_walk_fd) {
    HeldOpenFiles held;
    UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc) {
        return held;
    }
    const unsigned long self = static_cast<unsigned long>(::getpid());
    DirectoryReader processes;
    DirectoryReader descriptors(16 * 1024);
    std::unordered_set<FileId, FileIdHash> mapped;
    for (;;) {
        auto next = processes.next(proc.get());
        if (!next || !next.value()) {
            break;
        }
        const char* name = next.value()->name;
        const unsigned long id = parse_process_id(name);
        if (id == 0) {
            continue;
        }
        UniqueFd process(::openat(proc.get(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!process) {
            continue;  // ended meanwhile
        }
        add_open_descriptors(held, process.get(), id == self, is_own_walk_fd, descriptors);
        add_by_stat(held, process.get(), "cwd");
        add_mapped_files(held, process.get(), mapped);
    }
    add_bound_sockets(held, proc.get());
    return held;
}

}  // namespace sysapi::posix
