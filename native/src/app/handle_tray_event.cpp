#include "lifecycle_handlers.hpp"
#include "shell/shell_tray.hpp"
#include "shell/shell_window.hpp"
#include "shell/tray_mouse_event.hpp"

namespace native {

void handle_tray_event(const shell::ShellTray& tray, shell::TrayMouseEvent event) {
    if (event.kind != shell::TrayEventKind::click || event.button != shell::MouseButton::left ||
        event.state != shell::ButtonState::up) {
        return;
    }
    auto window = shell::find_window(tray.app(), "main");
    if (!window) {
        return;
    }
    // Failures of either request are ignored; focus still follows a failed show.
    (void)shell::show_window(*window);
    (void)shell::focus_window(*window);
}

}  // namespace native
