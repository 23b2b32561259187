#include "posix_delete.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "directory_reader.hpp"
#include "posix_error.hpp"
#include "posix_paths.hpp"
#include "unique_fd.hpp"

namespace sysapi::posix {

namespace {

constexpr int max_attempts = 50;
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

UniqueFd open_parent(const std::string& parent) {
    // The folder part is the caller's folder, opened as the listing opened it; only the last
    // component, the entry itself, is never followed.
    return UniqueFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// File systems whose listings give the same inode number as stat, so the held-open check
// needs no stat per entry.
bool listing_inodes_match_stat(int folder_fd) {
    struct statfs fs {};
    if (::fstatfs(folder_fd, &fs) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
        case EXT4_SUPER_MAGIC:  // also ext2 and ext3
        case TMPFS_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

struct Folder {
    UniqueFd fd;
    std::string name;  // its name in the folder below it on the stack (or the top's parent)
    FileId id;
    bool listing_inodes_match;
};

Result<Folder> open_folder(int parent_fd, const char* name) {
    UniqueFd fd(::openat(parent_fd, name, folder_flags));
    if (!fd) {
        return last_error("openat");
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return last_error("fstat");
    }
    const bool match = listing_inodes_match_stat(fd.get());
    return Folder{std::move(fd), name, file_id_of(st), match};
}

// Unlinks one entry that is not a folder. While a process holds it open it is tried again,
// yielding the processor between attempts, 50 attempts in all.
Status remove_entry(const Folder& folder, const RawEntry& entry, const HeldOpenFiles& held) {
    FileId id{folder.id.device, entry.inode};
    if (!folder.listing_inodes_match || entry.type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(folder.fd.get(), entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT ? success() : Status(last_error("fstatat"));
        }
        id = file_id_of(st);
    }
    for (int attempt = 1; held.holds(id); ++attempt) {
        if (attempt == max_attempts) {
            return error_of(sharing_violation, "unlinkat");
        }
        ::sched_yield();
    }
    if (::unlinkat(folder.fd.get(), entry.name, 0) != 0 && errno != ENOENT) {
        return last_error("unlinkat");
    }
    return success();
}

// Removes a folder whose listing is exhausted. Retried while it is not empty yet, 50 attempts
// in all; then that is the result.
Status remove_emptied_folder(int parent_fd, const Folder& folder, const HeldOpenFiles& held) {
    if (held.holds(folder.id)) {
        return error_of(sharing_violation, "unlinkat");
    }
    for (int attempt = 1;; ++attempt) {
        if (::unlinkat(parent_fd, folder.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
            return success();
        }
        if ((errno != ENOTEMPTY && errno != EEXIST) || attempt == max_attempts) {
            return last_error("unlinkat");
        }
        ::sched_yield();
    }
}

bool is_folder_entry(int folder_fd, const RawEntry& entry, bool& gone) {
    gone = false;
    if (entry.type != DT_UNKNOWN) {
        return entry.type == DT_DIR;
    }
    struct stat st {};
    if (::fstatat(folder_fd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        gone = errno == ENOENT;
        return false;
    }
    return S_ISDIR(st.st_mode);
}

// The top path is a link: a link to a folder is removed as the link (its target is never
// entered); anything else is not a folder.
Status remove_top_link(int parent_fd, const std::string& name) {
    struct stat link {};
    struct stat target {};
    if (::fstatat(parent_fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
        return last_error("fstatat");
    }
    if (!S_ISLNK(link.st_mode) || ::fstatat(parent_fd, name.c_str(), &target, 0) != 0 ||
        !S_ISDIR(target.st_mode)) {
        return error_of(ENOTDIR, "openat");
    }
    if (::unlinkat(parent_fd, name.c_str(), 0) != 0) {
        return last_error("unlinkat");
    }
    return success();
}

// A folder on another file system is mounted here: like a junction it is never entered, only
// removed as the entry itself (which the kernel refuses while it is mounted).
Status remove_mount_point(int parent_fd, const char* name) {
    if (::unlinkat(parent_fd, name, AT_REMOVEDIR) != 0) {
        return last_error("unlinkat");
    }
    return success();
}

}  // namespace

Status remove_file(std::string_view path, const HeldOpenFiles& held) {
    const ParentAndName parts = split_parent(path);
    if (parts.name.empty()) {
        return error_of(EINVAL, "delete_file");
    }
    const UniqueFd parent = open_parent(parts.parent);
    if (!parent) {
        return last_error("open");
    }
    struct stat st {};
    if (::fstatat(parent.get(), parts.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return last_error("fstatat");
    }
    if (S_ISDIR(st.st_mode)) {
        return error_of(EISDIR, "unlinkat");
    }
    if (held.holds(file_id_of(st))) {
        return error_of(sharing_violation, "unlinkat");
    }
    if (::unlinkat(parent.get(), parts.name.c_str(), 0) != 0) {
        return last_error("unlinkat");
    }
    return success();
}

Status remove_tree(std::string_view path, const HeldOpenFiles& held) {
    const ParentAndName parts = split_parent(path);
    if (parts.name.empty()) {
        return error_of(EINVAL, "delete_tree");
    }
    const UniqueFd parent = open_parent(parts.parent);
    if (!parent) {
        return last_error("open");
    }
    auto top = open_folder(parent.get(), parts.name.c_str());
    if (!top) {
        const unsigned long code = top.error().code;
        if (code == ELOOP || code == ENOTDIR) {
            return remove_top_link(parent.get(), parts.name);
        }
        return top.error();
    }
    struct stat parent_st {};
    if (::fstat(parent.get(), &parent_st) != 0) {
        return last_error("fstat");
    }
    if (top.value().id.device != parent_st.st_dev) {
        return remove_mount_point(parent.get(), parts.name.c_str());
    }

    // Open folders on an explicit stack, never recursion; the walk only ever descends through
    // folders opened with O_NOFOLLOW relative to their parent.
    std::vector<Folder> stack;
    stack.push_back(std::move(top).value());
    DirectoryReader reader;
    for (;;) {
        const Folder& folder = stack.back();
        auto next = reader.next(folder.fd.get());
        if (!next) {
            return next.error();
        }
        if (next.value()) {
            const RawEntry entry = *next.value();
            bool gone = false;
            if (is_folder_entry(folder.fd.get(), entry, gone)) {
                auto child = open_folder(folder.fd.get(), entry.name);
                if (child) {
                    if (child.value().id.device != folder.id.device) {
                        return remove_mount_point(folder.fd.get(), entry.name);
                    }
                    if (held.holds(child.value().id)) {
                        return error_of(sharing_violation, "openat");
                    }
                    stack.push_back(std::move(child).value());
                    reader.clear();
                    continue;
                }
                const unsigned long code = child.error().code;
                if (code == ENOENT) {
                    continue;
                }
                if (code != ELOOP && code != ENOTDIR) {
                    return child.error();
                }
                // It stopped being a folder since it was listed: remove it as an entry.
            } else if (gone) {
                continue;
            }
            if (Status removed = remove_entry(folder, entry, held); !removed) {
                return removed;
            }
            continue;
        }

        Folder done = std::move(stack.back());
        stack.pop_back();
        const int parent_fd = stack.empty() ? parent.get() : stack.back().fd.get();
        if (Status removed = remove_emptied_folder(parent_fd, done, held); !removed) {
            return removed;
        }
        if (stack.empty()) {
            return success();
        }
        // Descending left the parent's listing part way: list it again from its start.
        if (::lseek(parent_fd, 0, SEEK_SET) != 0) {
            return last_error("lseek");
        }
        reader.clear();
    }
}

}  // namespace sysapi::posix
