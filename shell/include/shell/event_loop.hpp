#pragma once

#include "shell/forward.hpp"
#include "shell/quit_request.hpp"
#include "shell/shell_error.hpp"

namespace shell {

// Runs the application's event loop on the calling thread, which must be the process's
// initial thread. Never returns: the process ends inside, with the code of the exit request,
// or through a fatal stop that travels out of this call.
[[noreturn]] void run_event_loop(ShellApp&& app);

// A request the loop could not receive, handed back.
struct PostFailure {
    QuitRequest request;
    ShellError error;
};

using ExitPostStatus = sysapi::Result<Done, PostFailure>;

// Wakes the loop and queues the request; never handles it within the call and never waits.
ExitPostStatus post_exit_request(const ShellHandle& app, QuitRequest request);

// Removes every tray icon, hides every window and releases what the shell holds for them.
void release_shell_resources(const ShellHandle& app);

// Ends the process at once with the status.
[[noreturn]] void exit_process(int status);

}  // namespace shell
