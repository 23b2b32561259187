#include "proc_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "unique_fd.hpp"

namespace sysapi::posix {

std::optional<std::string> read_proc_file(int folder_fd, const char* name) {
    UniqueFd fd(::openat(folder_fd, name, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return std::nullopt;
    }
    std::string text;
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

unsigned long parse_process_id(const char* name) {
    if (*name == '\0') {
        return 0;
    }
    unsigned long id = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || id > 0xFFFFFFFFUL / 10) {
            return 0;
        }
        id = id * 10 + static_cast<unsigned long>(*c - '0');
    }
    return id;
}

}  // namespace sysapi::posix
