#include "posix_delete.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "directory_reader.hpp"
#include "exclusive_lease.hpp"
#include "posix_error.hpp"
#include "posix_listing.hpp"
#include "posix_paths.hpp"
#include "sysapi/try.hpp"
#include "unique_fd.hpp"

namespace sysapi::posix {

namespace {

constexpr int max_attempts = 50;
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// How many levels of a tree keep their folder open. Deeper down, the levels above are closed
// and opened again through ".." on the way back.
constexpr std::size_t open_levels = 32;
constexpr std::size_t reader_buffer = 32 * 1024;

EntryFacts folder_facts(const FileId& parent, std::string_view name,
                        const FolderIdentity& identity) {
    return EntryFacts{parent, name, identity.id, S_IFDIR, identity.owner};
}

// The held-open snapshot is taken once and does not change while it is asked, so an entry it
// says is held is refused at once: asking again could only give the same answer.
Status refuse_if_held(const HeldOpenFiles& held, const EntryFacts& entry, std::string_view call) {
    if (held.verdict(entry) == Verdict::leave) {
        return error_of(sharing_violation, call);
    }
    return success();
}

// Unlinks the entry `name` of the open folder, not a folder, as the snapshot allows. A file
// that the kernel must be asked about is unlinked while its lease holds, so nobody can open it
// in between.
Status unlink_allowed(int folder_fd, const char* name, const EntryFacts& entry,
                      const HeldOpenFiles& held) {
    const Verdict verdict = held.verdict(entry);
    if (verdict == Verdict::leave) {
        return error_of(sharing_violation, "unlinkat");
    }
    std::optional<ExclusiveLease> lease;
    if (verdict == Verdict::remove_if_not_opened) {
        SYSAPI_TRY_BIND(lease, ExclusiveLease::take(folder_fd, name, entry.id));
    }
    if (::unlinkat(folder_fd, name, 0) != 0) {
        return last_error("unlinkat");
    }
    return success();
}

// Unlinks one entry of an open folder that is not a folder; one that has gone meanwhile counts
// as removed.
Status remove_entry(int folder_fd, const FileId& folder, const RawEntry& listed, bool id_known,
                    const HeldOpenFiles& held) {
    EntryFacts entry{folder, listed.name, FileId{folder.device, listed.inode},
                     static_cast<mode_t>(DTTOIF(listed.type))};
    if (!id_known || held.owners_matter()) {
        struct stat st {};
        if (::fstatat(folder_fd, listed.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT ? success() : Status(last_error("fstatat"));
        }
        entry.id = file_id_of(st);
        entry.type = st.st_mode & S_IFMT;
        entry.owner = st.st_uid;
    }
    Status removed = unlink_allowed(folder_fd, listed.name, entry, held);
    if (!removed && removed.error().code == ENOENT) {
        return success();
    }
    return removed;
}

// Removes an emptied folder, the entry `name` of `parent`. Retried while it is not empty yet,
// `attempts` in all; then that is the result.
Status remove_emptied_folder(int parent_fd, const FileId& parent, const std::string& name,
                             const FolderIdentity& identity, const HeldOpenFiles& held,
                             int attempts) {
    SYSAPI_TRY(refuse_if_held(held, folder_facts(parent, name, identity), "unlinkat"));
    for (int attempt = 1;; ++attempt) {
        if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
            return success();
        }
        if ((errno != ENOTEMPTY && errno != EEXIST) || attempt >= attempts) {
            return last_error("unlinkat");
        }
        ::sched_yield();
    }
}

// A mount point is never entered, whatever is mounted there: like a junction it is only
// removed as the entry itself, which the kernel refuses while it is mounted in this namespace
// (the snapshot refuses it while it is mounted in any other).
Status remove_mount_point(int parent_fd, const char* name) {
    if (::unlinkat(parent_fd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return last_error("unlinkat");
    }
    return success();
}

// The top entry is a link: a link to a folder is removed as the link (its target is never
// entered); anything else is not a folder.
Status remove_top_link(const ParentFolder& parent, const std::string& name,
                       const HeldOpenFiles& held) {
    struct stat link {};
    struct stat target {};
    if (::fstatat(parent.fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
        return last_error("fstatat");
    }
    if (!S_ISLNK(link.st_mode) || ::fstatat(parent.fd, name.c_str(), &target, 0) != 0 ||
        !S_ISDIR(target.st_mode)) {
        return error_of(ENOTDIR, "openat");
    }
    const EntryFacts entry{parent.identity.id, name, file_id_of(link), S_IFLNK, link.st_uid};
    return unlink_allowed(parent.fd, name.c_str(), entry, held);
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

struct OpenedFolder {
    UniqueFd fd;
    FolderIdentity identity;
};

Result<OpenedFolder> open_folder(int parent_fd, const char* name) {
    UniqueFd fd(::openat(parent_fd, name, folder_flags));
    if (!fd) {
        return last_error("openat");
    }
    SYSAPI_TRY_BIND(const FolderIdentity identity, identify_folder(fd.get()));
    return OpenedFolder{std::move(fd), identity};
}

// One folder of the tree on the way down. Its listing goes on where it stood after a level
// below it is done; only a level that was closed meanwhile is listed again from its start,
// which meets just what is left, since everything met before is gone.
struct Level {
    std::string name;  // in the level above; for the top, in the parent folder
    FolderIdentity identity;
    UniqueFd fd;  // closed while the level is out of the open window
    std::unique_ptr<DirectoryReader> reader;
    bool listed_again = false;
};

class TreeRemoval {
  public:
    TreeRemoval(const ParentFolder& parent, const HeldOpenFiles& held)
        : parent_(parent), held_(held) {}

    Status run(std::string name, OpenedFolder top) {
        push(std::move(name), std::move(top));
        for (;;) {
            Level& level = levels_.back();
            SYSAPI_TRY_BIND(const std::optional<RawEntry> next, level.reader->next(level.fd.get()));
            if (next) {
                SYSAPI_TRY(handle(*next));
                continue;
            }
            SYSAPI_TRY_BIND(const bool was_top, finish_level());
            if (was_top) {
                return success();
            }
        }
    }

  private:
    Status handle(const RawEntry& entry) {
        Level& level = levels_.back();
        bool gone = false;
        if (is_folder_entry(level.fd.get(), entry, gone)) {
            auto child = open_child(entry.name);
            if (child) {
                const EntryFacts facts =
                    folder_facts(level.identity.id, entry.name, child.value().identity);
                if (is_mount_point(child.value().identity, level.identity)) {
                    child.value().fd.reset();
                    SYSAPI_TRY(refuse_if_held(held_, facts, "unlinkat"));
                    return remove_mount_point(level.fd.get(), entry.name);
                }
                SYSAPI_TRY(refuse_if_held(held_, facts, "openat"));
                push(entry.name, std::move(child).value());
                return success();
            }
            const unsigned long code = child.error().code;
            if (code == ENOENT) {
                return success();
            }
            if (code != ELOOP && code != ENOTDIR) {
                return child.error();
            }
            // It stopped being a folder since it was listed: remove it as an entry.
        } else if (gone) {
            return success();
        }
        const bool id_known = parent_.listing_inodes_match && entry.type != DT_UNKNOWN;
        for (;;) {
            // Asking the kernel about a file takes a descriptor too.
            Status removed =
                remove_entry(level.fd.get(), level.identity.id, entry, id_known, held_);
            if (removed || !out_of_descriptors(removed.error()) ||
                first_open_ + 1 >= levels_.size()) {
                return removed;
            }
            close_highest_open_level();
        }
    }

    static bool out_of_descriptors(const SysError& error) {
        return error.code == EMFILE || error.code == ENFILE;
    }

    // Opens a sub-folder of the deepest level; when the descriptors run out, closes the
    // highest open level above it and tries again.
    Result<OpenedFolder> open_child(const char* name) {
        for (;;) {
            auto child = open_folder(levels_.back().fd.get(), name);
            if (child || !out_of_descriptors(child.error()) || first_open_ + 1 >= levels_.size()) {
                return child;
            }
            close_highest_open_level();
        }
    }

    void push(std::string name, OpenedFolder folder) {
        if (levels_.size() - first_open_ >= open_levels) {
            close_highest_open_level();
        }
        Level level;
        level.name = std::move(name);
        level.identity = folder.identity;
        level.fd = std::move(folder.fd);
        level.reader = take_reader();
        levels_.push_back(std::move(level));
    }

    void close_highest_open_level() {
        Level& level = levels_[first_open_];
        level.fd.reset();
        give_back_reader(std::move(level.reader));
        ++first_open_;
    }

    // The deepest level's listing is exhausted: remove its folder. True when that was the top.
    Result<bool> finish_level() {
        Level& level = levels_.back();
        const std::size_t depth = levels_.size() - 1;
        int up_fd = parent_.fd;
        FileId up = parent_.identity.id;
        if (depth > 0) {
            SYSAPI_TRY(reopen_level_above());
            up_fd = levels_[depth - 1].fd.get();
            up = levels_[depth - 1].identity.id;
        }
        // Not empty at the first try: list the folder once more before the retries, in case
        // something was created behind the listing's position.
        Status removed = remove_emptied_folder(up_fd, up, level.name, level.identity, held_,
                                               level.listed_again ? max_attempts : 1);
        if (!removed && (removed.error().code == ENOTEMPTY || removed.error().code == EEXIST) &&
            !level.listed_again) {
            level.listed_again = true;
            if (::lseek(level.fd.get(), 0, SEEK_SET) != 0) {
                return last_error("lseek");
            }
            level.reader->clear();
            return false;
        }
        if (!removed) {
            return removed.error();
        }
        give_back_reader(std::move(level.reader));
        levels_.pop_back();
        if (first_open_ > levels_.size()) {
            first_open_ = levels_.size();
        }
        return levels_.empty();
    }

    // Opens the level above the deepest one again when it was closed, through "..", checking
    // that it is still the folder that was left (a link is never followed on the way).
    Status reopen_level_above() {
        const std::size_t above = levels_.size() - 2;
        if (above >= first_open_) {
            return success();
        }
        UniqueFd fd(::openat(levels_.back().fd.get(), "..", folder_flags));
        if (!fd) {
            return last_error("openat");
        }
        SYSAPI_TRY_BIND(const FolderIdentity identity, identify_folder(fd.get()));
        Level& level = levels_[above];
        if (!(identity.id == level.identity.id)) {
            return error_of(ESTALE, "openat");  // the tree was moved meanwhile
        }
        level.fd = std::move(fd);
        level.reader = take_reader();
        level.listed_again = false;
        first_open_ = above;
        return success();
    }

    std::unique_ptr<DirectoryReader> take_reader() {
        if (spare_readers_.empty()) {
            return std::make_unique<DirectoryReader>(reader_buffer);
        }
        std::unique_ptr<DirectoryReader> reader = std::move(spare_readers_.back());
        spare_readers_.pop_back();
        reader->clear();
        return reader;
    }

    void give_back_reader(std::unique_ptr<DirectoryReader> reader) {
        if (reader) {
            spare_readers_.push_back(std::move(reader));
        }
    }

    const ParentFolder& parent_;
    const HeldOpenFiles& held_;
    std::vector<Level> levels_;
    std::size_t first_open_ = 0;  // levels from here down are open
    std::vector<std::unique_ptr<DirectoryReader>> spare_readers_;
};

Result<ParentFolder> open_parent_of(const ParentAndName& parts, UniqueFd& holder) {
    // The folder part is the caller's folder, opened as a listing opens it; only the last
    // component, the entry itself, is never followed.
    holder.reset(::open(parts.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!holder) {
        return last_error("open");
    }
    SYSAPI_TRY_BIND(const FolderIdentity identity, identify_folder(holder.get()));
    return ParentFolder{holder.get(), identity, listing_inodes_match_stat(holder.get())};
}

}  // namespace

Status remove_file_at(const ParentFolder& parent, const std::string& name,
                      const HeldOpenFiles& held, EntryHint hint) {
    if (hint.type == DT_DIR) {
        return error_of(EISDIR, "unlinkat");
    }
    if (hint.type != DT_UNKNOWN && parent.listing_inodes_match && !held.owners_matter()) {
        // unlinkat refuses a folder by itself, so the listing's word is enough here.
        const EntryFacts entry{parent.identity.id, name,
                               FileId{parent.identity.id.device, hint.inode},
                               static_cast<mode_t>(DTTOIF(hint.type))};
        return unlink_allowed(parent.fd, name.c_str(), entry, held);
    }
    struct stat st {};
    if (::fstatat(parent.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return last_error("fstatat");
    }
    if (S_ISDIR(st.st_mode)) {
        return error_of(EISDIR, "unlinkat");
    }
    const EntryFacts entry{parent.identity.id, name, file_id_of(st),
                           static_cast<mode_t>(st.st_mode & S_IFMT), st.st_uid};
    return unlink_allowed(parent.fd, name.c_str(), entry, held);
}

Status remove_tree_at(const ParentFolder& parent, const std::string& name,
                      const HeldOpenFiles& held) {
    auto top = open_folder(parent.fd, name.c_str());
    if (!top) {
        const unsigned long code = top.error().code;
        if (code == ELOOP || code == ENOTDIR) {
            return remove_top_link(parent, name, held);
        }
        return top.error();
    }
    // The same rule as for every folder below: one in use is left whole, never entered.
    const EntryFacts entry = folder_facts(parent.identity.id, name, top.value().identity);
    if (is_mount_point(top.value().identity, parent.identity)) {
        top.value().fd.reset();
        SYSAPI_TRY(refuse_if_held(held, entry, "unlinkat"));
        return remove_mount_point(parent.fd, name.c_str());
    }
    SYSAPI_TRY(refuse_if_held(held, entry, "openat"));
    TreeRemoval removal(parent, held);
    return removal.run(name, std::move(top).value());
}

Status remove_file(std::string_view path, const HeldOpenFiles& held) {
    const ParentAndName parts = split_parent(path);
    if (parts.name.empty()) {
        return error_of(EINVAL, "delete_file");
    }
    UniqueFd holder;
    SYSAPI_TRY_BIND(const ParentFolder parent, open_parent_of(parts, holder));
    return remove_file_at(parent, parts.name, held);
}

Status remove_tree(std::string_view path, const HeldOpenFiles& held) {
    const ParentAndName parts = split_parent(path);
    if (parts.name.empty()) {
        return error_of(EINVAL, "delete_tree");
    }
    UniqueFd holder;
    SYSAPI_TRY_BIND(const ParentFolder parent, open_parent_of(parts, holder));
    return remove_tree_at(parent, parts.name, held);
}

}  // namespace sysapi::posix
