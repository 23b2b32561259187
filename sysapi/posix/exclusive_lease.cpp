#include "exclusive_lease.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "posix_error.hpp"

namespace sysapi::posix {

namespace {

constexpr int open_flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

UniqueFd open_unchanged(int folder_fd, const char* name) {
    // O_NOATIME is allowed to the file's owner only; where it is refused all the same, the
    // file is opened without it.
    UniqueFd fd(::openat(folder_fd, name, open_flags | O_NOATIME));
    if (!fd && errno == EPERM) {
        fd.reset(::openat(folder_fd, name, open_flags));
    }
    return fd;
}

}  // namespace

Result<ExclusiveLease> ExclusiveLease::take(int folder_fd, const char* name,
                                            const FileId& expected) {
    UniqueFd fd = open_unchanged(folder_fd, name);
    if (!fd) {
        if (errno == ENOENT || errno == EMFILE || errno == ENFILE) {
            return last_error("openat");
        }
        // Another process's lease (EWOULDBLOCK: that process has it open), a link standing
        // there now, a file its owner may not read: nothing tells that it is not in use.
        return error_of(sharing_violation, "openat");
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !(file_id_of(st) == expected)) {
        return error_of(sharing_violation, "fstat");
    }
    // A lease broken by another opener is told with a signal, SIGIO by default, which would
    // end this process; SIGURG is ignored unless someone handles it.
    if (::fcntl(fd.get(), F_SETSIG, SIGURG) != 0 || ::fcntl(fd.get(), F_SETLEASE, F_WRLCK) != 0) {
        // EAGAIN: open or mapped elsewhere; anything else: the file system gives no leases,
        // and then nothing tells.
        return error_of(sharing_violation, "fcntl");
    }
    return ExclusiveLease(std::move(fd));
}

}  // namespace sysapi::posix
