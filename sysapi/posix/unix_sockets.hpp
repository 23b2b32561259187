#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sysapi::posix {

// The paths that Unix sockets are bound to, from a /proc/net/unix text: every socket listed
// there belongs to a running process. Abstract and unbound sockets have no path and are left
// out.
std::vector<std::string> bound_socket_paths(std::string_view proc_net_unix);

}  // namespace sysapi::posix
