#include "win32_tray_menu_position.hpp"

#include <algorithm>

namespace shell::win32 {

namespace {

RECT icon_around_cursor(POINT cursor, const TrayScreen& screen) {
    RECT icon{cursor.x - screen.small_icon, cursor.y - screen.small_icon,
              cursor.x + screen.small_icon, cursor.y + screen.small_icon};
    const RECT& work = screen.work_area;
    if (cursor.y < work.top) {
        icon.top = std::min(icon.top, screen.monitor.top);
        icon.bottom = std::max(icon.bottom, work.top);
    } else if (cursor.y >= work.bottom) {
        icon.top = std::min(icon.top, work.bottom);
        icon.bottom = std::max(icon.bottom, screen.monitor.bottom);
    }
    if (cursor.x < work.left) {
        icon.left = std::min(icon.left, screen.monitor.left);
        icon.right = std::max(icon.right, work.left);
    } else if (cursor.x >= work.right) {
        icon.left = std::min(icon.left, work.right);
        icon.right = std::max(icon.right, screen.monitor.right);
    }
    return icon;
}

}  // namespace

TrayMenuPosition tray_menu_position(POINT cursor, const std::optional<RECT>& icon,
                                    const TrayScreen& screen) {
    TrayMenuPosition position;
    position.excluded = icon && icon->right > icon->left && icon->bottom > icon->top
                            ? *icon
                            : icon_around_cursor(cursor, screen);
    const RECT& excluded = position.excluded;
    // Doubled, so that the comparison stays in whole pixels.
    const bool in_upper_half =
        excluded.top + excluded.bottom < screen.monitor.top + screen.monitor.bottom;
    position.anchor.x = cursor.x;
    position.anchor.y = in_upper_half ? excluded.bottom : excluded.top;
    position.alignment =
        TPM_LEFTALIGN | TPM_VERTICAL | (in_upper_half ? TPM_TOPALIGN : TPM_BOTTOMALIGN);
    return position;
}

}  // namespace shell::win32
