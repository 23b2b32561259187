#include "bound_socket_files.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "unique_fd.hpp"

namespace sysapi::posix {

namespace {

constexpr std::size_t answer_buffer = 64 * 1024;

bool send_dump_request(int fd) {
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = AF_UNIX;
    message.request.udiag_states = ~0U;
    message.request.udiag_show = UDIAG_SHOW_VFS;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    for (;;) {
        if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                     sizeof kernel) == static_cast<ssize_t>(sizeof message)) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

void add_bound_file(const nlmsghdr& header, std::vector<FileId>& files) {
    if (header.nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) {
        return;
    }
    const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(&header));
    int left = static_cast<int>(header.nlmsg_len - NLMSG_LENGTH(sizeof *socket));
    // NLMSG_DATA and RTA_NEXT cast away const; the answer is only read.
    auto* attribute = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(socket) + 1);
    for (; RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
        if (attribute->rta_type == UNIX_DIAG_VFS &&
            RTA_PAYLOAD(attribute) >= sizeof(unix_diag_vfs)) {
            unix_diag_vfs vfs{};
            std::memcpy(&vfs, RTA_DATA(attribute), sizeof vfs);
            files.push_back(FileId{device_from_kernel(vfs.udiag_vfs_dev),
                                   static_cast<ino_t>(vfs.udiag_vfs_ino)});
        }
    }
}

}  // namespace

dev_t device_from_kernel(std::uint32_t encoded) {
    return makedev(encoded >> 20, encoded & 0xFFFFFU);
}

std::optional<std::vector<FileId>> bound_socket_files() {
    UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd || !send_dump_request(fd.get())) {
        return std::nullopt;
    }
    std::vector<FileId> files;
    const auto buffer = std::make_unique<std::byte[]>(answer_buffer);
    for (;;) {
        ssize_t got = ::recv(fd.get(), buffer.get(), answer_buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        int left = static_cast<int>(got);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.get()); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                // A dump cut short ends with its error in place of a zero.
                int status = 0;
                if (header->nlmsg_len >= NLMSG_LENGTH(sizeof status)) {
                    std::memcpy(&status, NLMSG_DATA(header), sizeof status);
                }
                if (status < 0) {
                    return std::nullopt;
                }
                return files;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                return std::nullopt;
            }
            if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
                add_bound_file(*header, files);
            }
        }
    }
}

}  // namespace sysapi::posix
