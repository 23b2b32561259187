#include <cmath>
#include <string>
#include <utility>

#include "shell/window_notice.hpp"
#include "sysapi/try.hpp"
#include "win32_icon.hpp"
#include "win32_runtime.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {

constexpr double logical_dpi = 96.0;

UINT window_dpi(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    return dpi == 0 ? static_cast<UINT>(logical_dpi) : dpi;
}

int scaled(double logical, UINT dpi) {
    return static_cast<int>(std::lround(logical * dpi / logical_dpi));
}

DWORD window_style(const WindowSettings& settings) {
    DWORD style = settings.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_THICKFRAME;
    if (!settings.resizable) {
        style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    }
    if (!settings.maximizable) {
        style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
    }
    if (!settings.minimizable) {
        style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
    }
    return style | WS_CLIPCHILDREN;
}

DWORD window_ex_style(const WindowSettings& settings) {
    DWORD style = 0;
    if (settings.alwaysOnTop) {
        style |= WS_EX_TOPMOST;
    }
    if (settings.skipTaskbar) {
        style |= WS_EX_TOOLWINDOW;
    }
    if (!settings.focusable) {
        style |= WS_EX_NOACTIVATE;
    }
    return style;
}

// Foreground changes are refused to a process that did not get the last input; a press and
// release of Alt counts as input, after which the request is asked once more.
void bring_to_foreground(HWND window) {
    if (SetForegroundWindow(window)) {
        return;
    }
    INPUT alt[2]{};
    alt[0].type = INPUT_KEYBOARD;
    alt[0].ki.wVk = VK_LMENU;
    alt[1].type = INPUT_KEYBOARD;
    alt[1].ki.wVk = VK_LMENU;
    alt[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, alt, sizeof(INPUT));
    SetForegroundWindow(window);
}

}  // namespace

LRESULT CALLBACK app_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* record = static_cast<WindowRecord*>(creation->lpCreateParams);
        record->window.reset(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto* record = reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (record == nullptr) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return record->runtime->on_window_message(*record, message, wparam, lparam);
}

ShellStatus Win32Runtime::create_window_impl(const WindowSettings& settings) {
    auto record = std::make_unique<WindowRecord>();
    record->runtime = this;
    record->id = next_window_id_++;
    record->label = settings.label;
    record->limits = {settings.minWidth, settings.minHeight, settings.maxWidth, settings.maxHeight};
    record->start_url = to_wide(window_start_url(settings, context()));
    record->devtools = settings.devtools.value_or(false);
    record->scripts_enabled = !settings.javascriptDisabled;
    record->view_state = std::make_shared<PlatformWebView>();
    record->view_state->label = record->label;

    if (window_icon()) {
        record->icon = icon_from_image(*window_icon());
        if (!record->icon) {
            return ShellError{"the window icon is not a valid RGBA image"};
        }
    }

    const std::wstring title = to_wide(settings.title);
    CreateWindowExW(window_ex_style(settings), app_window_class, title.c_str(),
                    window_style(settings), CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, nullptr, nullptr, instance_, record.get());
    if (!record->window) {
        return ShellError{last_error_text("CreateWindowExW (window " + settings.label + ")")};
    }
    HWND window = record->window.get();
    size_window(*record, settings);
    if (record->icon) {
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(record->icon.get()));
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(record->icon.get()));
    }
    if (!settings.closable) {
        EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    }

    WindowRecord& filed = *record;
    windows_.emplace(record->id, std::move(record));
    filed.filed = true;
    SYSAPI_TRY(start_webview(filed));

    if (settings.visible) {
        int command = settings.focus && settings.focusable ? SW_SHOW : SW_SHOWNOACTIVATE;
        if (settings.maximized) {
            command = SW_SHOWMAXIMIZED;
        }
        ShowWindow(window, command);
        UpdateWindow(window);
        if (settings.focus && settings.focusable) {
            bring_to_foreground(window);
        }
    }
    return shell_success();
}

void Win32Runtime::size_window(WindowRecord& record, const WindowSettings& settings) {
    HWND window = record.window.get();
    const UINT dpi = window_dpi(window);
    RECT frame{0, 0, scaled(settings.width, dpi), scaled(settings.height, dpi)};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                             FALSE, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)),
                             dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int x = 0;
    int y = 0;
    if (settings.x && settings.y) {
        x = scaled(*settings.x, dpi);
        y = scaled(*settings.y, dpi);
    } else if (settings.center) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& work = monitor.rcWork;
        x = work.left + (work.right - work.left - width) / 2;
        y = work.top + (work.bottom - work.top - height) / 2;
    } else {
        flags |= SWP_NOMOVE;
    }
    SetWindowPos(window, nullptr, x, y, width, height, flags);
}

void Win32Runtime::fit_webview(WindowRecord& record) {
    if (!record.controller) {
        return;
    }
    RECT bounds{};
    GetClientRect(record.window.get(), &bounds);
    record.controller->put_Bounds(bounds);
}

LRESULT Win32Runtime::on_window_message(WindowRecord& record, UINT message, WPARAM wparam,
                                        LPARAM lparam) {
    HWND window = record.window.get();
    switch (message) {
        case WM_SIZE: {
            fit_webview(record);
            if (wparam != SIZE_MINIMIZED) {
                WindowNotice resized;
                resized.kind = WindowNoticeKind::resized;
                resized.width = LOWORD(lparam);
                resized.height = HIWORD(lparam);
                on_window_notice(record, std::move(resized));
            }
            return 0;
        }
        case WM_MOVE: {
            if (record.controller) {
                record.controller->NotifyParentWindowPositionChanged();
            }
            RECT frame{};
            GetWindowRect(window, &frame);
            WindowNotice moved;
            moved.kind = WindowNoticeKind::moved;
            moved.x = frame.left;
            moved.y = frame.top;
            on_window_notice(record, std::move(moved));
            return 0;
        }
        case WM_ACTIVATE: {
            WindowNotice focus;
            focus.kind = WindowNoticeKind::focus_changed;
            focus.focused = LOWORD(wparam) != WA_INACTIVE;
            on_window_notice(record, std::move(focus));
            break;
        }
        case WM_SETFOCUS:
            // The keyboard belongs to the page.
            if (record.controller) {
                record.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            }
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            WindowNotice scale;
            scale.kind = WindowNoticeKind::scale_factor_changed;
            on_window_notice(record, std::move(scale));
            return 0;
        }
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            const UINT dpi = window_dpi(window);
            const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
            const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
            auto frame_of = [&](double width, double height) {
                RECT frame{0, 0, scaled(width, dpi), scaled(height, dpi)};
                AdjustWindowRectExForDpi(&frame, style, FALSE, ex_style, dpi);
                return POINT{frame.right - frame.left, frame.bottom - frame.top};
            };
            const SizeLimits& limits = record.limits;
            if (limits.min_width || limits.min_height) {
                info->ptMinTrackSize =
                    frame_of(limits.min_width.value_or(0), limits.min_height.value_or(0));
            }
            if (limits.max_width || limits.max_height) {
                info->ptMaxTrackSize =
                    frame_of(limits.max_width.value_or(32767), limits.max_height.value_or(32767));
            }
            return 0;
        }
        case WM_CLOSE:
            // Answered here, never by the default, which would destroy the window.
            if (!on_close_request(record)) {
                DestroyWindow(window);
            }
            return 0;
        case WM_DESTROY:
            on_window_destroyed(record);  // `record` is gone afterwards
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Runtime::on_close_request(WindowRecord& record) {
    bool keep = true;
    guarded([&] {
        WindowNotice notice;
        notice.kind = WindowNoticeKind::close_requested;
        notice.close_canceller = CloseCanceller::listening();
        keep = deliver_window_notice(shell_window(record), std::move(notice));
    });
    return keep;
}

void Win32Runtime::on_window_notice(WindowRecord& record, WindowNotice notice) {
    if (!record.filed) {
        return;
    }
    guarded([&] { deliver_window_notice(shell_window(record), std::move(notice)); });
}

void Win32Runtime::on_window_destroyed(WindowRecord& record) {
    HWND window = record.window.release();  // the system is destroying it
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    record.events.clear();
    if (record.controller) {
        record.controller->Close();
        record.controller.reset();
    }
    record.view_state->webview.reset();
    if (!record.filed) {
        return;
    }
    WindowNotice destroyed;
    destroyed.kind = WindowNoticeKind::destroyed;
    on_window_notice(record, std::move(destroyed));
    windows_.erase(record.id);
    if (windows_.empty() && running_) {
        end_loop(0);
    }
}

ShellStatus Win32Runtime::apply_window_request_impl(const WindowRequest& request) {
    WindowRecord* record = window_by_id(request.window_id);
    if (record == nullptr) {
        return ShellError{"no window with id " + std::to_string(request.window_id)};
    }
    HWND window = record->window.get();
    switch (request.operation) {
        case WindowOperation::show:
            if (!IsWindowVisible(window)) {
                // A minimised window comes back minimised and stays behind.
                ShowWindow(window, IsIconic(window) ? SW_SHOWNA : SW_SHOW);
            }
            if (record->controller) {
                record->controller->put_IsVisible(TRUE);
            }
            break;
        case WindowOperation::hide:
            if (record->controller) {
                record->controller->put_IsVisible(FALSE);
            }
            ShowWindow(window, SW_HIDE);
            break;
        case WindowOperation::set_focus:
            if (IsWindowVisible(window) && !IsIconic(window) && GetForegroundWindow() != window) {
                bring_to_foreground(window);
                if (record->controller) {
                    record->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
                }
            }
            break;
    }
    return shell_success();
}

}  // namespace shell::win32
