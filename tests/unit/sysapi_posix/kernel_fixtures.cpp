#include "kernel_fixtures.hpp"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/loop.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

namespace sysapi_posix_test {

namespace fs = std::filesystem;

namespace {

std::string failed(const std::string& call) {
    return call + ": " + std::strerror(errno);
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

}  // namespace

std::optional<AttachedLoopDevice> AttachedLoopDevice::attach(const fs::path& backing_file,
                                                             std::string& why_not) {
    const Fd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
    if (control.get() < 0) {
        why_not = failed("open /dev/loop-control");
        return std::nullopt;
    }
    // Another process may take the free device first; then ask for the next one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = ::ioctl(control.get(), LOOP_CTL_GET_FREE);
        if (number < 0) {
            why_not = failed("LOOP_CTL_GET_FREE");
            return std::nullopt;
        }
        const std::string node = "/dev/loop" + std::to_string(number);
        Fd device(::open(node.c_str(), O_RDWR | O_CLOEXEC));
        if (device.get() < 0) {
            why_not = failed("open " + node);
            return std::nullopt;
        }
        const Fd backing(::open(backing_file.c_str(), O_RDWR | O_CLOEXEC));
        if (backing.get() < 0) {
            why_not = failed("open " + backing_file.string());
            return std::nullopt;
        }
        loop_config config{};
        config.fd = static_cast<__u32>(backing.get());
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(device.get(), LOOP_CONFIGURE, &config) == 0) {
            return AttachedLoopDevice(device.release(), number);
        }
        if (errno != EBUSY) {
            why_not = failed("LOOP_CONFIGURE");
            return std::nullopt;
        }
    }
    why_not = "every free loop device was taken by another process first";
    return std::nullopt;
}

AttachedLoopDevice::AttachedLoopDevice(AttachedLoopDevice&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), number_(std::exchange(other.number_, -1)) {}

AttachedLoopDevice::~AttachedLoopDevice() {
    if (fd_ < 0) {
        return;
    }
    ::ioctl(fd_, LOOP_CLR_FD);
    ::close(fd_);
    // The kernel lets go of the device as its last descriptor closes; wait for that, so the
    // machine's loop devices are as they were once the test is over.
    const fs::path attached = fs::path("/sys/block") / ("loop" + std::to_string(number_)) / "loop";
    for (int tries = 0; tries < 1000 && ::access(attached.c_str(), F_OK) == 0; ++tries) {
        ::usleep(1000);
    }
}

bool refuse_netlink_sockets() {
#if defined(__x86_64__)
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    return false;  // the filter above knows the x86-64 system calls only
#endif
}

bool become_user(uid_t id) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(id, id, id) == 0 &&
           ::setresuid(id, id, id) == 0;
}

}  // namespace sysapi_posix_test
