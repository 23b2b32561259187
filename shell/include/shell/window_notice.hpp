#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace shell {

class ShellWindow;

enum class WindowNoticeKind {
    close_requested,
    resized,
    moved,
    destroyed,
    focus_changed,
    scale_factor_changed,
    theme_changed,
    drag_enter,
    drag_over,
    drag_drop,
    drag_leave,
};

// The answer path of one close request. Listeners may cancel through it any number of times
// while the shell dispatches the request; afterwards nobody listens on it.
class CloseCanceller {
  public:
    // Nobody listens on a canceller made this way.
    CloseCanceller() = default;
    static CloseCanceller listening();

    // The shell's side: reads the answer once and stops listening.
    bool finish();

  private:
    struct State {
        bool listening = true;
        bool cancelled = false;
    };
    std::shared_ptr<State> state_;

    friend void cancel_close(const CloseCanceller& canceller);
};

// Keeps the window of the close request; a fatal stop when nobody listens any more.
void cancel_close(const CloseCanceller& canceller);

// One window event as the listeners receive it, lent for the call.
struct WindowNotice {
    WindowNoticeKind kind = WindowNoticeKind::resized;
    std::optional<CloseCanceller> close_canceller;  // for close_requested only
    std::int32_t x = 0;                             // moved
    std::int32_t y = 0;
    std::uint32_t width = 0;  // resized
    std::uint32_t height = 0;
    bool focused = false;  // focus_changed
};

// A window listener: called on the main thread for every notice of every window, after the
// shell's own handling of it.
using WindowListener = void (*)(const ShellWindow& window, const WindowNotice& notice);

}  // namespace shell
