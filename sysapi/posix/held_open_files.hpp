#pragma once

#include <sys/stat.h>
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
    leave,  // in use: a sharing violation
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

    // An entry must be left when a process or the kernel holds it, when something is mounted
    // on it, or when it belongs to a user (not the one running) one of whose processes is
    // hidden from us. Such a process may hold anything of its user's; what else it may reach
    // cannot be told, and leaving all of that would leave everything, since the system's
    // processes are hidden from every user but root.
    Verdict verdict(const EntryFacts& entry) const {
        if (holds(entry.id) || is_mount_point(entry.folder, entry.name) ||
            (every_socket_file_live_ && S_ISSOCK(entry.type)) ||
            (!hidden_owners_.empty() && hidden_owners_.count(entry.owner) != 0)) {
            return Verdict::leave;
        }
        return Verdict::remove;
    }
    // True when `verdict` needs the entry's true owner, not only its id and kind.
    bool owners_matter() const { return !hidden_owners_.empty(); }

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
    void add_hidden_owner(uid_t user) { hidden_owners_.insert(user); }

    std::size_t size() const { return ids_.size() + sockets_.size(); }

  private:
    static ino_t low_inode(ino_t inode) { return inode & 0xFFFFFFFFU; }

    std::unordered_set<FileId, FileIdHash> ids_;
    std::unordered_set<FileId, FileIdHash> sockets_;
    std::unordered_map<FileId, std::vector<std::string>, FileIdHash> mount_points_;
    std::unordered_set<uid_t> hidden_owners_;
    bool every_socket_file_live_ = false;
};

}  // namespace sysapi::posix
