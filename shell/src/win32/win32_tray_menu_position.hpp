#pragma once

#include <windows.h>

#include <optional>

namespace shell::win32 {

// Where the tray menu opens: its corner at the cursor's column, on the side of the icon that
// faces the middle of the monitor (above an icon in the monitor's lower half, below one in its
// upper half), never over the icon itself. Opened on the icon, the menu would otherwise take
// the second click of a double click, and its one item ends the program.
struct TrayMenuPosition {
    UINT alignment = 0;  // TPM_ flags: horizontal and vertical alignment, TPM_VERTICAL
    POINT anchor{};
    RECT excluded{};  // the icon, handed to TrackPopupMenuEx as well
};

// The screen around the icon: the monitor the cursor is on, its work area, and the size of a
// small icon at the tray's DPI.
struct TrayScreen {
    RECT monitor{};
    RECT work_area{};
    int small_icon = 16;
};

// When the notification area does not tell where the icon is, the icon is taken as a small
// icon's size around the cursor each way, and as the whole strip outside the work area that the
// cursor lies in, where the taskbar is.
TrayMenuPosition tray_menu_position(POINT cursor, const std::optional<RECT>& icon,
                                    const TrayScreen& screen);

}  // namespace shell::win32
