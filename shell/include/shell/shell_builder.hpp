#pragma once

#include "shell/command_handler.hpp"

namespace shell {

// The application builder: holds what the program registers until the shell is built.
struct ShellBuilder {
    CommandHandler command_handler = default_command_handler();
};

ShellBuilder new_shell_builder();

// Replaces the builder's command handler; cannot fail.
void set_command_handler(ShellBuilder& builder, CommandHandler handler);

}  // namespace shell
