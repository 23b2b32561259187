#include "sysapi/system.hpp"

namespace sysapi {

namespace {
System* override_system = nullptr;
}

System& current_system() {
    return override_system ? *override_system : platform_system();
}

SystemOverride::SystemOverride(System& replacement) : previous_(override_system) {
    override_system = &replacement;
}

SystemOverride::~SystemOverride() {
    override_system = previous_;
}

}  // namespace sysapi
