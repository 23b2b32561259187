#include "mount_namespaces.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "proc_files.hpp"
#include "unique_fd.hpp"

namespace sysapi::posix {

namespace {

bool task_has_ended(int error) {
    // EINVAL: a leader that has ended has no namespace to list the mounts of.
    return error == ENOENT || error == ESRCH || error == EINVAL;
}

// Walking a path of these may wait for a server or a daemon without end; the snapshot must
// not, so their mounts' folders are not looked for.
bool walks_may_stall(const std::string& type) {
    return type.rfind("nfs", 0) == 0 || type == "cifs" || type.rfind("smb", 0) == 0 ||
           type == "9p" || type == "ceph" || type == "afs" || type == "glusterfs" ||
           type == "lustre" || type.rfind("fuse", 0) == 0;
}

// `path` relative to `top`, both absolute paths ("/a/b" below "/a" is "b", "/a" is ""), or
// nullopt when it does not lie below it.
std::optional<std::string_view> below(std::string_view path, std::string_view top) {
    if (top == "/") {
        return path.substr(1);
    }
    if (path.substr(0, top.size()) != top) {
        return std::nullopt;
    }
    if (path.size() == top.size()) {
        return std::string_view();
    }
    if (path[top.size()] != '/') {
        return std::nullopt;
    }
    return path.substr(top.size() + 1);
}

std::string joined(std::string_view folder, std::string_view rest) {
    std::string path(folder);
    if (!rest.empty()) {
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += rest;
    }
    return path;
}

// A mountinfo text read in two steps: its start tells whether the rest is needed.
class MountinfoReader {
  public:
    explicit MountinfoReader(int task_fd)
        : fd_(::openat(task_fd, "mountinfo", O_RDONLY | O_CLOEXEC)) {}
    bool opened() const { return static_cast<bool>(fd_); }
    std::string_view start() {
        read_some();
        return text_;
    }
    const std::string& all() {
        while (read_some()) {
        }
        return text_;
    }

  private:
    bool read_some() {
        char chunk[4096];
        for (;;) {
            // Small at first: one line tells which namespace it is.
            const std::size_t size = text_.empty() ? 256 : sizeof chunk;
            const ssize_t got = ::read(fd_.get(), chunk, size);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            text_.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
    }

    UniqueFd fd_;
    std::string text_;
};

}  // namespace

MountNamespaces::MountNamespaces(HeldOpenFiles& held) : held_(held) {
    if (const auto text = read_proc_file(AT_FDCWD, "/proc/thread-self/mountinfo")) {
        own_mounts_ = parse_mountinfo(*text);
    }
    for (std::size_t at = 0; at < own_mounts_.size(); ++at) {
        const MountinfoLine& mount = own_mounts_[at];
        own_by_device_.emplace(makedev(mount.major, mount.minor), at);
        own_ids_.insert(mount.id);
    }
    add_namespace(own_mounts_, true);
}

void MountNamespaces::note_root(int task_fd, std::uint64_t root_mount, const FileId& root) {
    if (own_ids_.count(root_mount) != 0 || !roots_read_.insert(RootKey{root_mount, root}).second) {
        return;
    }
    if (const auto text = read_proc_file(task_fd, "mountinfo")) {
        add_namespace(parse_mountinfo(*text), false);
    }
}

bool MountNamespaces::note_by_mounts(int task_fd) {
    MountinfoReader reader(task_fd);
    if (!reader.opened()) {
        return !task_has_ended(errno);
    }
    const std::uint64_t first = first_mount_id(reader.start());
    if (first == 0 || own_ids_.count(first) != 0 || !first_mounts_read_.insert(first).second) {
        return true;
    }
    add_namespace(parse_mountinfo(reader.all()), false);
    return true;
}

void MountNamespaces::add_namespace(const std::vector<MountinfoLine>& mounts, bool own) {
    std::unordered_map<std::uint64_t, const MountinfoLine*> by_id;
    for (const MountinfoLine& mount : mounts) {
        by_id.emplace(mount.id, &mount);
    }
    for (const MountinfoLine& mount : mounts) {
        FileId id{};
        // A mount of a whole file system shows its root, which this namespace either shows as
        // a mount root too (never entered) or not at all.
        if (mount.root != "/" && find_here(makedev(mount.major, mount.minor), mount.root, id)) {
            held_.add(id);
        }
        // This namespace's own mount points the kernel keeps by itself.
        if (own || mount.mount_point == "/") {
            continue;
        }
        const auto parent = by_id.find(mount.parent);
        if (parent == by_id.end() || parent->second->mount_point == mount.mount_point) {
            continue;  // mounted on the root of its parent: that one's mount point is the entry
        }
        const MountinfoLine& on = *parent->second;
        const auto relative = below(mount.mount_point, on.mount_point);
        if (!relative || relative->empty()) {
            continue;
        }
        // The entry mounted on, as a folder of the parent mount's file system and a name in it.
        const std::string entry = joined(on.root, *relative);
        const std::size_t slash = entry.rfind('/');
        const std::string folder = slash == 0 ? std::string("/") : entry.substr(0, slash);
        if (find_here(makedev(on.major, on.minor), folder, id)) {
            held_.add_mount_point(id, entry.substr(slash + 1));
        }
    }
}

bool MountNamespaces::find_here(dev_t device, const std::string& path, FileId& id) const {
    const auto candidates = own_by_device_.equal_range(device);
    for (auto candidate = candidates.first; candidate != candidates.second; ++candidate) {
        const MountinfoLine& here = own_mounts_[candidate->second];
        const auto relative = below(path, here.root);
        if (!relative || walks_may_stall(here.type)) {
            continue;
        }
        // From the mount's own root, never crossing into another mount or following a link:
        // the walk stays on that very file system, whatever the path's names are made of.
        const UniqueFd top(::open(here.mount_point.c_str(), O_PATH | O_CLOEXEC));
        struct statx stx {};
        if (!top ||
            ::statx(top.get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &stx) != 0 ||
            ((stx.stx_mask & STATX_MNT_ID) != 0 && stx.stx_mnt_id != here.id)) {
            continue;  // another mount covers it
        }
        UniqueFd found;
        if (relative->empty()) {
            found.reset(::dup(top.get()));
        } else {
            open_how how{};
            how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
            how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
            const std::string name(*relative);
            found.reset(static_cast<int>(
                ::syscall(SYS_openat2, top.get(), name.c_str(), &how, sizeof how)));
        }
        if (!found || ::statx(found.get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC,
                              STATX_INO | STATX_MNT_ID, &stx) != 0) {
            continue;
        }
        // Its device is taken as stat gives it, which is what the removal compares.
        id = file_id_of(stx);
        return true;
    }
    return false;
}

}  // namespace sysapi::posix
