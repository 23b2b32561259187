#pragma once

#include "shell/forward.hpp"

namespace shell {

// The program's command handler: takes every admitted request for an application command.
// Gives true when it answered the request, false when it declined it (released unanswered).
struct CommandHandler {
    bool (*handle)(CommandRequest&& request) = nullptr;
    // The by-value entry the registration carries beside `handle`; the shell calls `handle`.
    bool (*handle_by_value)(const CommandRequest& request) = nullptr;
};

// The shell's handler before the program registers its own: declines every request.
CommandHandler default_command_handler();

// Hands an admitted application-command request to the handler. The shell keeps its own copy
// of the command name and of the channel; when the handler declines, that copy is refused
// with "Command {} not found", the name as sent in place of {}. Gives the handler's answer.
bool run_command_handler(const CommandHandler& handler, CommandRequest&& request);

}  // namespace shell
