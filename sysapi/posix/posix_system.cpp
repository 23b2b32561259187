// Stand-in until the Linux layer lands.
#include <cstdlib>

#include "sysapi/system.hpp"

namespace sysapi {
System& platform_system() {
    std::abort();
}
}  // namespace sysapi
