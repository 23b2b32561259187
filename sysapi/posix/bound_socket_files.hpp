#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "held_open_files.hpp"

namespace sysapi::posix {

// The files that the Unix sockets of this network namespace are bound to, by device and inode
// as the kernel's socket table holds them (its NETLINK_SOCK_DIAG answer), whatever name they
// were bound by or have now. The table keeps only the low 32 bits of an inode, and so does
// each id given here. nullopt when the kernel refuses the query.
std::optional<std::vector<FileId>> bound_socket_files();

// A device number as the kernel's own tables encode it (major above the low 20 bits, minor
// in them), as stat gives it.
dev_t device_from_kernel(std::uint32_t encoded);

}  // namespace sysapi::posix
