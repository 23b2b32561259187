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

std::vector<uid_t> status_user_ids(std::string_view status) {
    std::vector<uid_t> ids;
    const std::size_t line = status.find("\nUid:");
    if (line == std::string_view::npos) {
        return ids;
    }
    std::string_view rest = status.substr(line + 5);
    rest = rest.substr(0, rest.find('\n'));
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(" \t");
        if (start == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(start);
        uid_t id = 0;
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
            id = id * 10 + static_cast<uid_t>(rest[digits] - '0');
            ++digits;
        }
        if (digits == 0) {
            return {};
        }
        ids.push_back(id);
        rest.remove_prefix(digits);
    }
    return ids;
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
