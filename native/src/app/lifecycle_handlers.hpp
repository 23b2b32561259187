#pragma once

#include "shell/forward.hpp"
#include "shell/shell_error.hpp"

namespace native {

// The set-up step: puts the tray icon with its one-item menu into the notification area.
shell::ShellStatus set_up_tray(shell::ShellApp& app);

// The tray menu's handler: "quit" ends the program; every other id is ignored.
void handle_menu_choice(const shell::ShellHandle& app, shell::MenuChoice choice);

// The tray icon's handler: a left-button release shows and focuses the window `main`.
void handle_tray_event(const shell::ShellTray& tray, shell::TrayMouseEvent event);

// The window listener: a close request hides the window instead and cancels the close.
void handle_window_event(const shell::ShellWindow& window, const shell::WindowNotice& notice);

}  // namespace native
