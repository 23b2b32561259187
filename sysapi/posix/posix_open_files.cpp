#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "directory_reader.hpp"
#include "held_open_files.hpp"
#include "proc_files.hpp"
#include "unique_fd.hpp"

namespace sysapi::posix {

namespace {

void add_by_stat(HeldOpenFiles& held, int folder_fd, const char* name) {
    struct stat st {};
    if (::fstatat(folder_fd, name, &st, 0) == 0) {
        held.add(file_id_of(st));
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
// map_files leads to: on stacked file systems the two can differ.
void add_mapped_files(HeldOpenFiles& held, int process_fd) {
    const auto maps = read_proc_file(process_fd, "maps");
    if (!maps) {
        return;
    }
    UniqueFd map_files(::openat(process_fd, "map_files", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::unordered_set<FileId, FileIdHash> seen;
    std::string_view rest(*maps);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

        char range[64];
        unsigned major_number = 0;
        unsigned minor_number = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line.c_str(), "%63s %*s %*s %x:%x %llu", range, &major_number,
                        &minor_number, &inode) != 4 ||
            inode == 0) {
            continue;
        }
        const FileId id{makedev(major_number, minor_number), static_cast<ino_t>(inode)};
        if (!seen.insert(id).second) {
            continue;
        }
        held.add(id);
        if (map_files) {
            add_by_stat(held, map_files.get(), range);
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
        add_mapped_files(held, process.get());
    }
    return held;
}

}  // namespace sysapi::posix
