#pragma once

#include "shell/command_request.hpp"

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

// Calls the handler with the request. The caller keeps its own copy of the channel and
// refuses it with "Command {} not found" when this gives false.
bool run_command_handler(const CommandHandler& handler, CommandRequest&& request);

}  // namespace shell
