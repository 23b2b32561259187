#include "folder_identity.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "posix_error.hpp"
#include "posix_paths.hpp"
#include "proc_files.hpp"

namespace sysapi::posix {

namespace {

std::optional<std::uint64_t> mount_id_from_fdinfo(int fd) {
    const std::string name = join_path("/proc/self/fdinfo", std::to_string(fd));
    const auto info = read_proc_file(AT_FDCWD, name.c_str());
    if (!info) {
        return std::nullopt;
    }
    const std::size_t at = info->find("\nmnt_id:");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return std::strtoull(info->c_str() + at + 8, nullptr, 10);
}

}  // namespace

Result<FolderIdentity> identify_folder(int fd) {
    struct statx stx {};
    // Attributes held in the kernel's caches do: a network file system need not be asked.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_UID | STATX_MNT_ID,
                &stx) != 0) {
        return last_error("statx");
    }
    FolderIdentity identity;
    identity.id = file_id_of(stx);
    identity.owner = stx.stx_uid;
    const bool root_known = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    identity.mount_root = root_known && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    if ((stx.stx_mask & STATX_MNT_ID) != 0) {
        identity.mount_id = stx.stx_mnt_id;
        identity.mount_id_known = true;
    } else if (!root_known) {
        if (const auto id = mount_id_from_fdinfo(fd)) {
            identity.mount_id = *id;
            identity.mount_id_known = true;
        }
    }
    return identity;
}

}  // namespace sysapi::posix
