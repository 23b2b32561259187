#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>

#include "sysapi/result.hpp"

namespace sysapi::posix {

// One raw entry of a folder as the kernel lists it. `name` stays valid until the next read.
struct RawEntry {
    const char* name;
    ino_t inode;
    unsigned char type;  // a DT_* value; DT_UNKNOWN when the file system does not say
};

// Reads a folder's entries straight from the kernel (getdents64) in large batches,
// never giving "." or "..".
class DirectoryReader {
  public:
    explicit DirectoryReader(std::size_t buffer_size = 64 * 1024);

    // The next entry of the folder open as `fd`, nullopt at the end, or the read error.
    Result<std::optional<RawEntry>> next(int fd);

    // Forgets what was read, so the next read starts where `fd` stands (use after lseek).
    void clear() { filled_ = offset_ = 0; }

  private:
    std::unique_ptr<std::byte[]> buffer_;
    std::size_t size_;
    std::size_t filled_ = 0;
    std::size_t offset_ = 0;
};

}  // namespace sysapi::posix
