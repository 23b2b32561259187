#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace sysapi_posix_test {

// A loop device of the test's own, attached to a backing file; detached when the object goes.
// It is attached with autoclear, so the kernel detaches it also when this process ends
// without the destructor.
class AttachedLoopDevice {
  public:
    // A free device attached to `backing_file`, or nullopt with the reason in `why_not`.
    static std::optional<AttachedLoopDevice> attach(const std::filesystem::path& backing_file,
                                                    std::string& why_not);
    AttachedLoopDevice(AttachedLoopDevice&& other) noexcept;
    AttachedLoopDevice& operator=(AttachedLoopDevice&&) = delete;
    ~AttachedLoopDevice();

    int number() const { return number_; }

  private:
    AttachedLoopDevice(int fd, int number) : fd_(fd), number_(number) {}
    int fd_ = -1;
    int number_ = -1;
};

// From now on this process (a child of the test's, since it cannot be undone) is refused every
// netlink socket with EPERM, as a system call filter would refuse it. False when the filter
// could not be installed.
bool refuse_netlink_sockets();

// Makes this process (a child of the test's) the user and group `id`, with no other groups.
bool become_user(uid_t id);

}  // namespace sysapi_posix_test
