#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace shell {

class ShellTray;

enum class TrayEventKind : std::uint8_t {
    click = 0,
    double_click = 1,
    enter = 2,
    move = 3,
    leave = 4
};
enum class MouseButton : std::uint8_t { left = 0, right = 1, middle = 2 };
enum class ButtonState : std::uint8_t { up = 0, down = 1 };

struct TrayIconRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// One mouse event of a tray icon. `button` is set for clicks and double clicks only, `state`
// for clicks only. Positions are physical pixels on the screen.
struct TrayMouseEvent {
    TrayEventKind kind = TrayEventKind::move;
    std::optional<MouseButton> button;
    std::optional<ButtonState> state;
    double cursor_x = 0;
    double cursor_y = 0;
    TrayIconRect icon_rect;
    std::string tray_id;
};

// The handler filed under one tray's id; called on the main thread for each of its events.
using TrayHandler = void (*)(const ShellTray& tray, TrayMouseEvent event);

}  // namespace shell
