#pragma once

#include <functional>

namespace webview_fake {

// Work for the message loop of the thread that created the environment, carried by a
// message-only window of that thread, as the runtime completes its calls.
void bind_to_calling_thread();
bool on_loop_thread();
// Runs the work when the loop dispatches the posted message, never within this call.
void post(std::function<void()> work);
// Runs tick from the loop every interval until the process ends.
void every(unsigned interval_ms, std::function<void()> tick);

}  // namespace webview_fake
