#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// statx gives the device as its two numbers.
inline FileId file_id_of(const struct statx& stx) {
    return FileId{makedev(stx.stx_dev_major, stx.stx_dev_minor), static_cast<ino_t>(stx.stx_ino)};
}

struct FileIdHash {
    std::size_t operator()(const FileId& id) const noexcept {
        return std::hash<ino_t>()(id.inode) * 31 + std::hash<dev_t>()(id.device);
    }
};

// An entry as the removal sees it: its name in its folder and what it is.
struct EntryFacts {
    const FileId& folder;
    std::string_view name;
    FileId id;
    mode_t type = 0;  // the S_IFMT bits; 0 when not known
    uid_t owner = 0;  // meaningful only where `HeldOpenFiles::owners_matter` says so
};

// What the removal does with an entry.
enum class Verdict {
    remove,
    leave,                 // in use: a sharing violation
    remove_if_not_opened,  // ask the kernel first whether another process has it open
};

// What running processes and the kernel hold at one moment: the open descriptors and the
// current and root folders of each of their threads, the files they have mapped into memory,
// the Unix sockets bound in the socket table of each network namespace, the roots and mount
// points of the mounts of each mount namespace, the backing files of loop devices, and the
// users whose processes the kernel would not show. On Windows such an entry cannot be deleted
// (a sharing violation); the Linux layer keeps that rule by asking this set.
class HeldOpenFiles {
  public:
    // Walks /proc once. Descriptors of this process for which `is_own_walk_fd` says true
    // (the layer's own open listings) are left out; everything else of this process counts,
    // as its handles would on Windows.
    static HeldOpenFiles gather(const std::function<bool(int)>& is_own_walk_fd);

    Verdict verdict(const EntryFacts& entry) const {
        if (holds(entry.id) || is_mount_point(entry.folder, entry.name) ||
            (every_socket_file_live_ && S_ISSOCK(entry.type))) {
            return Verdict::leave;
        }
        if (!owners_matter()) {
            return Verdict::remove;
        }
        if (entry.owner != runner_) {
            // A hidden process of that user may hold anything of its user's; what else it may
            // reach cannot be told, and leaving all of that would leave everything, since the
            // system's processes are hidden from every user but root.
            return hidden_owners_.count(entry.owner) != 0 ? Verdict::leave : Verdict::remove;
        }
        // The runner's own regular files: the kernel tells their owner whether any process
        // has one open, hidden or not.
        return S_ISREG(entry.type) ? Verdict::remove_if_not_opened : Verdict::remove;
    }

    // True when `verdict` needs the entry's true owner and kind, not only its id.
    bool owners_matter() const { return some_process_hidden_; }

    bool holds(const FileId& id) const {
        return ids_.count(id) != 0 ||
               (!sockets_.empty() && sockets_.count(FileId{id.device, low_inode(id.inode)}) != 0);
    }

    // Whether the entry `name` of `folder` has something mounted on it in any mount namespace.
    bool is_mount_point(const FileId& folder, std::string_view name) const {
        if (mount_points_.empty()) {
            return false;
        }
        const auto names = mount_points_.find(folder);
        if (names == mount_points_.end()) {
            return false;
        }
        for (const std::string& mounted : names->second) {
            if (mounted == name) {
                return true;
            }
        }
        return false;
    }

    void add(const FileId& id) { ids_.insert(id); }
    // A bound socket's file by the low 32 bits of its inode, all the socket table keeps.
    void add_bound_socket(const FileId& id) {
        sockets_.insert(FileId{id.device, low_inode(id.inode)});
    }
    // A socket table could not be read: no socket file can be told stale.
    void count_every_socket_file_as_live() { every_socket_file_live_ = true; }
    void add_mount_point(const FileId& folder, std::string name) {
        std::vector<std::string>& names = mount_points_[folder];
        for (const std::string& known : names) {
            if (known == name) {
                return;
            }
        }
        names.push_back(std::move(name));
    }
    // A process the kernel hides from the runner, whose users are `users`.
    void add_hidden_process(const std::vector<uid_t>& users) {
        some_process_hidden_ = true;
        for (const uid_t user : users) {
            if (user != runner_) {
                hidden_owners_.insert(user);
            }
        }
    }
    void set_runner(uid_t runner) { runner_ = runner; }

    std::size_t size() const { return ids_.size() + sockets_.size(); }

  private:
    static ino_t low_inode(ino_t inode) { return inode & 0xFFFFFFFFU; }

    std::unordered_set<FileId, FileIdHash> ids_;
    std::unordered_set<FileId, FileIdHash> sockets_;
    std::unordered_map<FileId, std::vector<std::string>, FileIdHash> mount_points_;
    std::unordered_set<uid_t> hidden_owners_;
    uid_t runner_ = 0;
    bool every_socket_file_live_ = false;
    bool some_process_hidden_ = false;
};

}  // namespace sysapi::posix
