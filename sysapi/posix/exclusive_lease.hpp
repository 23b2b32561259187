#pragma once

#include "held_open_files.hpp"
#include "sysapi/result.hpp"
#include "unique_fd.hpp"

namespace sysapi::posix {

// A write lease on one regular file of the runner's own. The kernel grants it only while no
// other open file of any process refers to the file (a descriptor, a mapping, a running
// program), hidden processes included, and while it is held anyone who opens the file waits
// for it to go. So the file can be removed, while it is held, knowing that nobody uses it.
// Released when the object goes.
class ExclusiveLease {
  public:
    // Takes the lease on the entry `name` of the folder open as `folder_fd` when it is still
    // the regular file `expected`. It is opened without following a link, without waiting,
    // without changing its access time and read only, so the file is never changed. Fails with
    // a sharing violation while another process has the file open or the kernel cannot tell,
    // with ENOENT once the entry has gone, with EMFILE or ENFILE when no descriptor is left.
    static Result<ExclusiveLease> take(int folder_fd, const char* name, const FileId& expected);

  private:
    explicit ExclusiveLease(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;  // the lease lasts as long as this descriptor
};

}  // namespace sysapi::posix
