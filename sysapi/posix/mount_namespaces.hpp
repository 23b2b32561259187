#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "held_open_files.hpp"
#include "proc_mountinfo.hpp"

namespace sysapi::posix {

// The mounts of every mount namespace that running processes are in, each namespace read
// once, put into a snapshot as the removal meets them: the folder (or file) a mount shows, a
// bind mount's source, is in use; and the entry it is mounted on is, in any namespace, since
// removing it there would detach that namespace's mount. Both are found through the mounts of
// this thread's namespace, where the removal meets them.
class MountNamespaces {
  public:
    explicit MountNamespaces(HeldOpenFiles& held);

    // A task whose root folder, as /proc shows it, is `root` on the mount `root_mount`. A
    // mount belongs to one namespace only, so its root's mount tells the task's namespace,
    // without asking for it.
    void note_root(int task_fd, std::uint64_t root_mount, const FileId& root);
    // A task whose root the kernel hides (or tells without its mount): its mounts still show,
    // and the first of them tells the namespace. False when the task has no namespace any more
    // (it has ended, or it is a leader that has ended while its threads go on).
    bool note_by_mounts(int task_fd);

  private:
    void add_namespace(const std::vector<MountinfoLine>& mounts, bool own);
    // The entry of this thread's namespace that is `path` of the file system on `device`.
    bool find_here(dev_t device, const std::string& path, FileId& id) const;

    struct RootKey {
        std::uint64_t mount;
        FileId folder;
        friend bool operator==(const RootKey&, const RootKey&) = default;
    };
    struct RootKeyHash {
        std::size_t operator()(const RootKey& key) const noexcept {
            return FileIdHash()(key.folder) * 31 + std::hash<std::uint64_t>()(key.mount);
        }
    };

    HeldOpenFiles& held_;
    std::vector<MountinfoLine> own_mounts_;
    std::unordered_multimap<dev_t, std::size_t> own_by_device_;
    std::unordered_set<std::uint64_t> own_ids_;
    // The other namespaces read. A task lists only the mounts below its root, so a namespace
    // is read once for each root its tasks have: by root mount and folder where the task shows
    // them, by the first mount it lists where not.
    std::unordered_set<RootKey, RootKeyHash> roots_read_;
    std::unordered_set<std::uint64_t> first_mounts_read_;
};

}  // namespace sysapi::posix
