// The notification-area icon: a hidden window of its own receives the icon's mouse and keyboard
// messages (version 4: the event in the low word, the cursor or the icon's anchor in the wide
// parameter) and the taskbar's re-creation; the menu is a popup menu opened on the left
// button's release, on a keyboard select and on the context-menu request, beside the icon.
#include <windowsx.h>

#include <memory>
#include <optional>
#include <string>

#include "win32_icon.hpp"
#include "win32_runtime.hpp"
#include "win32_text.hpp"
#include "win32_tray_menu_position.hpp"

namespace shell::win32 {

namespace {

constexpr UINT pointer_poll_milliseconds = 100;

struct ClickMapping {
    UINT message;
    TrayEventKind kind;
    MouseButton button;
    std::optional<ButtonState> state;
};

constexpr ClickMapping click_mappings[] = {
    {WM_LBUTTONDOWN, TrayEventKind::click, MouseButton::left, ButtonState::down},
    {WM_LBUTTONUP, TrayEventKind::click, MouseButton::left, ButtonState::up},
    {WM_LBUTTONDBLCLK, TrayEventKind::double_click, MouseButton::left, std::nullopt},
    {WM_RBUTTONDOWN, TrayEventKind::click, MouseButton::right, ButtonState::down},
    {WM_RBUTTONUP, TrayEventKind::click, MouseButton::right, ButtonState::up},
    {WM_RBUTTONDBLCLK, TrayEventKind::double_click, MouseButton::right, std::nullopt},
    {WM_MBUTTONDOWN, TrayEventKind::click, MouseButton::middle, ButtonState::down},
    {WM_MBUTTONUP, TrayEventKind::click, MouseButton::middle, ButtonState::up},
    {WM_MBUTTONDBLCLK, TrayEventKind::double_click, MouseButton::middle, std::nullopt},
};

NOTIFYICONDATAW notify_data(const TrayRecord& tray) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = tray.window.get();
    data.uID = tray.icon_id;
    return data;
}

std::optional<RECT> icon_area(const TrayRecord& tray) {
    NOTIFYICONIDENTIFIER identifier{};
    identifier.cbSize = sizeof identifier;
    identifier.hWnd = tray.window.get();
    identifier.uID = tray.icon_id;
    RECT area{};
    if (FAILED(Shell_NotifyIconGetRect(&identifier, &area))) {
        return std::nullopt;
    }
    return area;
}

TrayIconRect icon_rect(const TrayRecord& tray) {
    const std::optional<RECT> area = icon_area(tray);
    if (!area) {
        return {};
    }
    return {area->left, area->top, static_cast<std::uint32_t>(area->right - area->left),
            static_cast<std::uint32_t>(area->bottom - area->top)};
}

TrayScreen screen_around(HWND tray_window, POINT cursor) {
    TrayScreen screen;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &monitor)) {
        screen.monitor = monitor.rcMonitor;
        screen.work_area = monitor.rcWork;
    } else {
        screen.monitor = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        screen.work_area = screen.monitor;
    }
    const UINT dpi = GetDpiForWindow(tray_window);
    if (const int small_icon = GetSystemMetricsForDpi(SM_CYSMICON, dpi != 0 ? dpi : 96);
        small_icon > 0) {
        screen.small_icon = small_icon;
    }
    return screen;
}

void post_tray_event(Win32Runtime& runtime, TrayMouseEvent event) {
    // Handed to the loop, never handled here.
    runtime.post_input_event(
        [posted = std::move(event)](ShellRuntime& live) { live.dispatch_tray_event(posted); });
}

void post_tray_menu(const TrayRecord& tray, POINT at) {
    // Behind the events in the thread's queue: the menu's own modal loop would otherwise run
    // the tray handler while the menu is open, and the window it brings to the front would
    // take the menu away.
    PostMessageW(tray.window.get(), tray_menu_message, 0,
                 MAKELPARAM(static_cast<SHORT>(at.x), static_cast<SHORT>(at.y)));
}

}  // namespace

void remove_tray_icon(const TrayRecord& tray) {
    NOTIFYICONDATAW data = notify_data(tray);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

LRESULT CALLBACK tray_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto* tray = reinterpret_cast<TrayRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // While the window is being made, and while its owner destroys it, the record does not
    // hold it: what arrives then is the default's.
    if (tray == nullptr || tray->runtime == nullptr || tray->window.get() != window) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return tray->runtime->on_tray_message(*tray, message, wparam, lparam);
}

ShellStatus Win32Runtime::create_tray_impl(const TraySettings& settings) {
    auto tray = std::make_unique<TrayRecord>();
    tray->runtime = this;
    tray->id = settings.id;
    tray->icon_id = next_tray_icon_id_++;
    tray->menu_on_left_click = settings.menu_on_left_click;
    tray->menu_on_right_click = settings.menu_on_right_click;
    if (settings.tooltip) {
        tray->tooltip = to_wide(*settings.tooltip);
    }
    if (settings.image) {
        // An image the system does not take leaves the icon without one.
        tray->icon = icon_from_image(*settings.image);
    }

    // A top-level window, never shown: a message-only window would not hear the taskbar's
    // broadcast, and the menu needs a window that can be made the foreground one.
    tray->window.reset(CreateWindowExW(WS_EX_TOOLWINDOW, tray_window_class, L"Quorvane tray",
                                       WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance_,
                                       tray.get()));
    if (!tray->window) {
        return ShellError{last_error_text("CreateWindowExW (the tray's window)")};
    }
    // The program runs elevated; the taskbar's broadcast comes from a lower level.
    ChangeWindowMessageFilterEx(tray->window.get(), taskbar_created_message_, MSGFLT_ALLOW,
                                nullptr);

    if (settings.menu) {
        tray->menu.reset(CreatePopupMenu());
        if (!tray->menu) {
            return ShellError{last_error_text("CreatePopupMenu")};
        }
        for (const MenuEntry& entry : settings.menu->entries) {
            tray->menu_ids.push_back(entry.data->id);
            const std::wstring text = to_wide(entry.data->text);
            AppendMenuW(tray->menu.get(), MF_STRING | (entry.data->enabled ? 0u : MF_GRAYED),
                        tray->menu_ids.size(), text.c_str());
        }
    }

    add_tray_icon(*tray);
    trays_.push_back(std::move(tray));
    return shell_success();
}

// A refusal of the notification area is not reported: the next TaskbarCreated adds it again.
void Win32Runtime::add_tray_icon(TrayRecord& tray) {
    NOTIFYICONDATAW data = notify_data(tray);
    data.uFlags = NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = tray_callback_message;
    if (tray.icon) {
        data.uFlags |= NIF_ICON;
        data.hIcon = tray.icon.get();
    }
    // The field holds 128 units with its terminating zero.
    const std::size_t fits = std::min<std::size_t>(tray.tooltip.size(), std::size(data.szTip) - 1);
    tray.tooltip.copy(data.szTip, fits);
    data.szTip[fits] = L'\0';
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
        Shell_NotifyIconW(NIM_MODIFY, &data);
    }
    NOTIFYICONDATAW version = notify_data(tray);
    version.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &version);
}

LRESULT Win32Runtime::on_tray_message(TrayRecord& tray, UINT message, WPARAM wparam,
                                      LPARAM lparam) {
    if (message == tray_callback_message) {
        const POINT at{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)};
        guarded([&] { on_tray_pointer(tray, LOWORD(lparam), at); });
        return 0;
    }
    if (message == tray_menu_message) {
        const POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        guarded([&] { open_tray_menu(tray, at); });
        return 0;
    }
    if (message == WM_TIMER && wparam == tray_pointer_timer) {
        guarded([&] {
            POINT cursor{};
            GetCursorPos(&cursor);
            const TrayIconRect area = icon_rect(tray);
            const bool inside = cursor.x >= area.x && cursor.y >= area.y &&
                                cursor.x < area.x + static_cast<LONG>(area.width) &&
                                cursor.y < area.y + static_cast<LONG>(area.height);
            if (!inside) {
                KillTimer(tray.window.get(), tray_pointer_timer);
                tray.pointer_inside = false;
                TrayMouseEvent left;
                left.kind = TrayEventKind::leave;
                left.cursor_x = cursor.x;
                left.cursor_y = cursor.y;
                left.icon_rect = area;
                left.tray_id = tray.id;
                post_tray_event(*this, std::move(left));
            }
        });
        return 0;
    }
    if (taskbar_created_message_ != 0 && message == taskbar_created_message_) {
        remove_tray_icon(tray);
        add_tray_icon(tray);
        return 0;
    }
    return DefWindowProcW(tray.window.get(), message, wparam, lparam);
}

void Win32Runtime::on_tray_pointer(TrayRecord& tray, UINT event, POINT at) {
    TrayMouseEvent mapped;
    mapped.cursor_x = at.x;
    mapped.cursor_y = at.y;
    mapped.icon_rect = icon_rect(tray);
    mapped.tray_id = tray.id;
    if (event == WM_MOUSEMOVE) {
        if (!tray.pointer_inside) {
            tray.pointer_inside = true;
            mapped.kind = TrayEventKind::enter;
            SetTimer(tray.window.get(), tray_pointer_timer, pointer_poll_milliseconds, nullptr);
        } else if (at.x != tray.last_pointer.x || at.y != tray.last_pointer.y) {
            mapped.kind = TrayEventKind::move;
        } else {
            return;
        }
        tray.last_pointer = at;
        post_tray_event(*this, std::move(mapped));
        return;
    }
    if (event == NIN_KEYSELECT) {
        // Enter or Space on the icon: the left button's click, down and up, as the pointer
        // gives it.
        mapped.kind = TrayEventKind::click;
        mapped.button = MouseButton::left;
        for (ButtonState state : {ButtonState::down, ButtonState::up}) {
            TrayMouseEvent click = mapped;
            click.state = state;
            post_tray_event(*this, std::move(click));
        }
        if (tray.menu_on_left_click && tray.menu) {
            post_tray_menu(tray, at);
        }
        return;
    }
    if (event == WM_CONTEXTMENU) {
        // Follows the right button's release, and is all that the menu key or Shift+F10 send.
        if (tray.menu_on_right_click && tray.menu) {
            post_tray_menu(tray, at);
        }
        return;
    }
    const ClickMapping* click = nullptr;
    for (const ClickMapping& candidate : click_mappings) {
        if (candidate.message == event) {
            click = &candidate;
        }
    }
    if (click == nullptr) {
        return;  // the mouse's selection notice repeats what its buttons said
    }
    mapped.kind = click->kind;
    mapped.button = click->button;
    mapped.state = click->state;
    post_tray_event(*this, std::move(mapped));

    const bool left_released =
        click->button == MouseButton::left && click->state == ButtonState::up;
    if (left_released && tray.menu_on_left_click && tray.menu) {
        post_tray_menu(tray, at);
    }
}

void Win32Runtime::open_tray_menu(TrayRecord& tray, POINT at) {
    HWND window = tray.window.get();
    HWND before_menu = GetForegroundWindow();
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    const TrayMenuPosition position =
        tray_menu_position(at, icon_area(tray), screen_around(window, at));
    TPMPARAMS beside{};
    beside.cbSize = sizeof beside;
    beside.rcExclude = position.excluded;
    const BOOL chosen = TrackPopupMenuEx(
        tray.menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | position.alignment,
        position.anchor.x, position.anchor.y, window, &beside);
    PostMessageW(window, WM_NULL, 0, 0);
    if (chosen <= 0 || static_cast<std::size_t>(chosen) > tray.menu_ids.size()) {
        // Cancelled (Escape, or a click elsewhere): the keyboard goes back to the notification
        // area, unless a click gave another window the foreground. The menu's end leaves the
        // foreground with the tray window, or gives it back to the window that had it before.
        const HWND after_menu = GetForegroundWindow();
        if (after_menu == window || after_menu == before_menu) {
            NOTIFYICONDATAW data = notify_data(tray);
            Shell_NotifyIconW(NIM_SETFOCUS, &data);
        }
        return;
    }
    post_input_event([id = tray.menu_ids[static_cast<std::size_t>(chosen) - 1]](
                         ShellRuntime& live) { live.dispatch_menu_choice(id); });
}

}  // namespace shell::win32
