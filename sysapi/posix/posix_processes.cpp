#include "posix_processes.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "directory_reader.hpp"
#include "posix_paths.hpp"
#include "proc_files.hpp"
#include "proc_maps.hpp"
#include "unique_fd.hpp"

namespace sysapi::posix {

namespace {

int descriptor_of(ProcessHandle process) {
    if (process == no_handle || process > static_cast<ProcessHandle>(INT_MAX)) {
        return -1;
    }
    return static_cast<int>(process - 1);
}

// The process a pidfd refers to, from its fdinfo; -1 once it has ended.
long process_id_of(int pidfd) {
    const std::string name = join_path("/proc/self/fdinfo", std::to_string(pidfd));
    const auto info = read_proc_file(AT_FDCWD, name.c_str());
    if (!info) {
        return -1;
    }
    const std::size_t at = info->find("\nPid:");
    if (at == std::string::npos) {
        return -1;
    }
    return std::strtol(info->c_str() + at + 5, nullptr, 10);
}

// The address ranges of a process's mappings. [vsyscall] lies outside the user address range
// and would make the whole call fail with EFAULT, so it is left out.
std::vector<iovec> mapped_ranges(long process_id) {
    std::vector<iovec> ranges;
    const std::string name = join_path(join_path("/proc", std::to_string(process_id)), "maps");
    const auto maps = read_proc_file(AT_FDCWD, name.c_str());
    if (!maps) {
        return ranges;
    }
    for_each_maps_line(*maps, [&ranges](const MapsLine& line) {
        if (line.stop > line.start && line.path != "[vsyscall]") {
            ranges.push_back(iovec{reinterpret_cast<void*>(line.start), line.stop - line.start});
        }
    });
    return ranges;
}

bool skippable_range_error(int error) {
    // Ranges the kernel will not page out (locked, PFN or huge-page mappings) or that went
    // away meanwhile; the rest of the process is still paged out.
    return error == EINVAL || error == EFAULT || error == ENOMEM;
}

}  // namespace

bool list_process_ids(std::uint32_t* ids, std::uint32_t size_bytes, std::uint32_t* bytes_returned) {
    if (ids == nullptr || bytes_returned == nullptr) {
        return false;
    }
    *bytes_returned = 0;
    UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc) {
        return false;
    }
    const std::uint32_t capacity = size_bytes / sizeof(std::uint32_t);
    std::uint32_t count = 0;
    DirectoryReader reader;
    while (count < capacity) {
        auto next = reader.next(proc.get());
        if (!next) {
            return false;
        }
        if (!next.value()) {
            break;
        }
        const unsigned long id = parse_process_id(next.value()->name);
        if (id != 0) {
            ids[count++] = static_cast<std::uint32_t>(id);
        }
    }
    *bytes_returned = count * static_cast<std::uint32_t>(sizeof(std::uint32_t));
    return true;
}

ProcessHandle open_process(std::uint32_t process_id) {
    if (process_id == 0 || process_id > static_cast<std::uint32_t>(INT_MAX)) {
        return no_handle;
    }
    const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(process_id), 0U);
    if (fd < 0) {
        return no_handle;
    }
    return static_cast<ProcessHandle>(fd) + 1;
}

bool page_out_process(ProcessHandle process) {
    const int pidfd = descriptor_of(process);
    if (pidfd < 0) {
        return false;
    }
    const long process_id = process_id_of(pidfd);
    if (process_id <= 0) {
        return false;
    }
    std::vector<iovec> ranges = mapped_ranges(process_id);
    if (ranges.empty()) {
        return false;
    }
    // The pid could have been reused before maps was read; a process still alive through its
    // pidfd now is the one whose maps we read.
    if (::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0U) != 0) {
        return false;
    }

    bool paged_out = false;
    std::size_t first = 0;
    while (first < ranges.size()) {
        const std::size_t count = std::min<std::size_t>(ranges.size() - first, IOV_MAX);
        const long done =
            ::syscall(SYS_process_madvise, pidfd, &ranges[first], count, MADV_PAGEOUT, 0U);
        if (done < 0) {
            if (!skippable_range_error(errno)) {
                return false;  // gone, or not ours to touch
            }
            ++first;  // the first range was refused; go on after it
            continue;
        }
        if (done == 0) {
            ++first;
            continue;
        }
        paged_out = true;
        // The call may stop early (at a refused range, or at its byte limit): go on from
        // exactly where it stopped.
        auto left = static_cast<std::size_t>(done);
        while (left > 0 && first < ranges.size()) {
            if (left >= ranges[first].iov_len) {
                left -= ranges[first].iov_len;
                ++first;
            } else {
                ranges[first].iov_base = static_cast<char*>(ranges[first].iov_base) + left;
                ranges[first].iov_len -= left;
                left = 0;
            }
        }
    }
    return paged_out;
}

bool close_process(ProcessHandle process) {
    const int fd = descriptor_of(process);
    return fd >= 0 && ::close(fd) == 0;
}

}  // namespace sysapi::posix
