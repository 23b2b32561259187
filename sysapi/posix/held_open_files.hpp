#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <unordered_set>

namespace sysapi::posix {

// A file system object as the kernel knows it, whatever its names.
struct FileId {
    dev_t device;
    ino_t inode;
    friend bool operator==(const FileId&, const FileId&) = default;
};

inline FileId file_id_of(const struct stat& st) {
    return FileId{st.st_dev, st.st_ino};
}

struct FileIdHash {
    std::size_t operator()(const FileId& id) const noexcept {
        return std::hash<ino_t>()(id.inode) * 31 + std::hash<dev_t>()(id.device);
    }
};

// What running processes hold open at one moment: their open descriptors, their current
// folders, the files they have mapped into memory and the Unix sockets they have bound. On
// Windows such an entry cannot be deleted (a sharing violation); the Linux layer keeps that
// rule by asking this set.
class HeldOpenFiles {
  public:
    // Walks /proc once. Descriptors of this process for which `is_own_walk_fd` says true
    // (the layer's own open listings) are left out; everything else of this process counts,
    // as its handles would on Windows.
    static HeldOpenFiles gather(const std::function<bool(int)>& is_own_walk_fd);

    bool holds(const FileId& id) const { return ids_.count(id) != 0; }
    void add(const FileId& id) { ids_.insert(id); }
    std::size_t size() const { return ids_.size(); }

  private:
    std::unordered_set<FileId, FileIdHash> ids_;
};

}  // namespace sysapi::posix
