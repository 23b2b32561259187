#include "shell/shell_builder.hpp"

namespace shell {

ShellStatus default_setup_step(ShellApp&) {
    return shell_success();
}

void set_setup_step(ShellBuilder& builder, SetupStep step) {
    builder.setup_step = step;
}

void add_window_listener(ShellBuilder& builder, WindowListener listener) {
    builder.window_listeners.push_back(listener);
}

}  // namespace shell
