// A window listener that stops fatally on a close request, linked only into the test build
// quorvane_failing_close in place of the real one, so that a fatal stop raised inside the
// event loop can be seen to end the process.
#include "lifecycle_handlers.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/window_notice.hpp"

namespace native {

void handle_window_event(const shell::ShellWindow&, const shell::WindowNotice& notice) {
    if (notice.kind == shell::WindowNoticeKind::close_requested) {
        throw shell::FatalStop("the test build's window listener stops on every close request");
    }
}

}  // namespace native
