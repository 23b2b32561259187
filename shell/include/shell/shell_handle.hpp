#pragma once

#include <memory>

namespace shell {

class ShellRuntime;

// The shell's handle on the running application; copies share the same runtime.
struct ShellHandle {
    std::shared_ptr<ShellRuntime> runtime;
};

}  // namespace shell
