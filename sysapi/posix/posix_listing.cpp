#include "posix_listing.hpp"

#include <fcntl.h>

#include <mutex>
#include <unordered_set>

#include "directory_reader.hpp"
#include "posix_error.hpp"
#include "posix_paths.hpp"
#include "unique_fd.hpp"

namespace sysapi::posix {

namespace {

class OpenListings {
  public:
    void add(int fd) {
        std::lock_guard lock(mutex_);
        fds_.insert(fd);
    }
    void remove(int fd) {
        std::lock_guard lock(mutex_);
        fds_.erase(fd);
    }
    bool contains(int fd) {
        std::lock_guard lock(mutex_);
        return fds_.count(fd) != 0;
    }

  private:
    std::mutex mutex_;
    std::unordered_set<int> fds_;
};

OpenListings& open_listings() {
    static OpenListings listings;
    return listings;
}

class PosixFolderListing final : public FolderListing {
  public:
    PosixFolderListing(std::string folder, UniqueFd fd)
        : folder_(std::move(folder)), fd_(std::move(fd)), reader_(32 * 1024) {
        open_listings().add(fd_.get());
    }
    ~PosixFolderListing() override { open_listings().remove(fd_.get()); }
    PosixFolderListing(const PosixFolderListing&) = delete;
    PosixFolderListing& operator=(const PosixFolderListing&) = delete;

    const std::string& folder_path() const override { return folder_; }

    NextEntry next() {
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
        return FolderEntry{next.value()->name};
    }

  private:
    std::string folder_;
    UniqueFd fd_;
    DirectoryReader reader_;
    bool over_ = false;
};

}  // namespace

Result<std::unique_ptr<FolderListing>> open_listing(std::string_view folder) {
    if (folder.empty()) {
        return error_of(ENOENT, "list_folder");
    }
    const std::string path = folder_path_for_linux(folder);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        return last_error("open");
    }
    return std::unique_ptr<FolderListing>(
        std::make_unique<PosixFolderListing>(std::string(folder), std::move(fd)));
}

NextEntry next_listing_entry(FolderListing& listing) {
    auto* own = dynamic_cast<PosixFolderListing*>(&listing);
    if (own == nullptr) {
        return error_of(EBADF, "next_folder_entry");
    }
    return own->next();
}

bool is_open_listing_descriptor(int fd) {
    return open_listings().contains(fd);
}

}  // namespace sysapi::posix
