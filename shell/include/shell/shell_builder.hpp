#pragma once

#include <vector>

#include "shell/command_handler.hpp"
#include "shell/shell_error.hpp"
#include "shell/window_notice.hpp"

namespace shell {

class ShellApp;

// The set-up step: called once, on the main thread, when the event loop is ready and the
// configured windows exist; an error is fatal.
using SetupStep = ShellStatus (*)(ShellApp& app);

// A set-up step that does nothing and succeeds.
ShellStatus default_setup_step(ShellApp& app);

// The application builder: holds what the program registers until the shell is built.
struct ShellBuilder {
    SetupStep setup_step = &default_setup_step;
    std::vector<WindowListener> window_listeners;
    CommandHandler command_handler = default_command_handler();
};

ShellBuilder new_shell_builder();

// Each of these only stores the handler and cannot fail.
void set_setup_step(ShellBuilder& builder, SetupStep step);
void add_window_listener(ShellBuilder& builder, WindowListener listener);
void set_command_handler(ShellBuilder& builder, CommandHandler handler);

}  // namespace shell
