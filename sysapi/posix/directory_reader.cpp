#include "directory_reader.hpp"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "posix_error.hpp"

namespace sysapi::posix {

namespace {

// The record layout getdents64 writes.
struct KernelDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

DirectoryReader::DirectoryReader(std::size_t buffer_size)
    : buffer_(new std::byte[buffer_size]), size_(buffer_size) {}

Result<std::optional<RawEntry>> DirectoryReader::next(int fd) {
    for (;;) {
        if (offset_ >= filled_) {
            const long got = ::syscall(SYS_getdents64, fd, buffer_.get(), size_);
            if (got < 0) {
                return last_error("getdents64");
            }
            if (got == 0) {
                return std::optional<RawEntry>();
            }
            filled_ = static_cast<std::size_t>(got);
            offset_ = 0;
        }
        const auto* record = reinterpret_cast<const KernelDirent64*>(buffer_.get() + offset_);
        offset_ += record->d_reclen;
        if (is_dot_or_dot_dot(record->d_name)) {
            continue;
        }
        return std::optional<RawEntry>(
            RawEntry{record->d_name, static_cast<ino_t>(record->d_ino), record->d_type});
    }
}

}  // namespace sysapi::posix
