#include "lifecycle_handlers.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/shell_window.hpp"
#include "shell/window_notice.hpp"

namespace native {

void handle_window_event(const shell::ShellWindow& window, const shell::WindowNotice& notice) {
    if (notice.kind != shell::WindowNoticeKind::close_requested) {
        return;
    }
    shell::ShellStatus hidden = shell::hide_window(window);
    if (!hidden) {
        throw shell::FatalStop("failed to hide the window: " + hidden.error().message);
    }
    shell::cancel_close(notice.close_canceller.value_or(shell::CloseCanceller{}));
}

}  // namespace native
