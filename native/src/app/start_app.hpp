#pragma once

namespace native {

// The program's main routine: configures the shell, builds the context on its own thread,
// builds the shell and gives this thread to the event loop. Never returns.
[[noreturn]] void start_app();

}  // namespace native
