#include "posix_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "directory_reader.hpp"
#include "posix_error.hpp"
#include "posix_paths.hpp"
#include "sysapi/try.hpp"
#include "unique_fd.hpp"

namespace sysapi::posix {

namespace {

class PosixFolderListing;

// The listings open now. Few are open at once (the command holds one), so a list will do.
class OpenListings {
  public:
    void add(PosixFolderListing* listing) {
        std::lock_guard lock(mutex_);
        listings_.push_back(listing);
    }
    void remove(PosixFolderListing* listing) {
        std::lock_guard lock(mutex_);
        listings_.erase(std::remove(listings_.begin(), listings_.end(), listing), listings_.end());
    }
    template <typename Match>
    PosixFolderListing* find(Match&& match) {
        std::lock_guard lock(mutex_);
        for (PosixFolderListing* listing : listings_) {
            if (match(*listing)) {
                return listing;
            }
        }
        return nullptr;
    }

  private:
    std::mutex mutex_;
    std::vector<PosixFolderListing*> listings_;
};

OpenListings& open_listings() {
    static OpenListings listings;
    return listings;
}

class PosixFolderListing final : public FolderListing {
  public:
    PosixFolderListing(std::string folder, std::string linux_folder, UniqueFd fd,
                       FolderIdentity identity)
        : folder_(std::move(folder)),
          linux_folder_(without_trailing_separators(linux_folder)),
          fd_(std::move(fd)),
          identity_(identity),
          inodes_match_(listing_inodes_match_stat(fd_.get())),
          reader_(32 * 1024) {
        open_listings().add(this);
    }
    ~PosixFolderListing() override { open_listings().remove(this); }
    PosixFolderListing(const PosixFolderListing&) = delete;
    PosixFolderListing& operator=(const PosixFolderListing&) = delete;

    const std::string& folder_path() const override { return folder_; }
    const std::string& linux_folder() const { return linux_folder_; }
    int fd() const { return fd_.get(); }

    NextEntry next() {
        last_name_.clear();
        last_type_ = DT_UNKNOWN;
        last_inode_ = 0;
        if (over_) {
            return EndOfListing{};
        }
        auto next = reader_.next(fd_.get());
        if (!next) {
            over_ = true;
            return next.error();
        }
        if (!next.value()) {
            over_ = true;
            return EndOfListing{};
        }
        last_name_ = next.value()->name;
        last_type_ = next.value()->type;
        last_inode_ = next.value()->inode;
        return FolderEntry{last_name_};
    }

    ListedEntry entry(std::string name) const {
        ListedEntry listed;
        listed.folder_fd = fd_.get();
        listed.folder = &identity_;
        listed.listing_inodes_match = inodes_match_;
        if (name == last_name_) {
            listed.type = last_type_;
            listed.inode = last_inode_;
        }
        listed.name = std::move(name);
        return listed;
    }

  private:
    std::string folder_;
    std::string linux_folder_;
    UniqueFd fd_;
    FolderIdentity identity_;
    bool inodes_match_;
    DirectoryReader reader_;
    bool over_ = false;
    std::string last_name_;
    unsigned char last_type_ = DT_UNKNOWN;
    ino_t last_inode_ = 0;
};

}  // namespace

Result<std::unique_ptr<FolderListing>> open_listing(std::string_view folder) {
    if (folder.empty()) {
        return error_of(ENOENT, "list_folder");
    }
    std::string path = folder_path_for_linux(folder);
    // Never the current folder: a relative path is passed over like an empty one.
    if (!is_absolute_path(path)) {
        return error_of(ENOENT, "list_folder");
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        return last_error("open");
    }
    SYSAPI_TRY_BIND(const FolderIdentity identity, identify_folder(fd.get()));
    return std::unique_ptr<FolderListing>(std::make_unique<PosixFolderListing>(
        std::string(folder), std::move(path), std::move(fd), identity));
}

NextEntry next_listing_entry(FolderListing& listing) {
    auto* own = dynamic_cast<PosixFolderListing*>(&listing);
    if (own == nullptr) {
        return error_of(EBADF, "next_folder_entry");
    }
    return own->next();
}

std::optional<ListedEntry> find_listed_entry(std::string_view path) {
    ParentAndName parts = split_parent(path);
    if (parts.name.empty()) {
        return std::nullopt;
    }
    const PosixFolderListing* listing = open_listings().find(
        [&parts](const PosixFolderListing& open) { return open.linux_folder() == parts.parent; });
    if (listing == nullptr) {
        return std::nullopt;
    }
    return listing->entry(std::move(parts.name));
}

bool is_open_listing_descriptor(int fd) {
    return open_listings().find([fd](const PosixFolderListing& open) { return open.fd() == fd; }) !=
           nullptr;
}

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

}  // namespace sysapi::posix
