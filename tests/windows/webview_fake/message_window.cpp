#include "message_window.hpp"

#include <windows.h>

#include <memory>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace webview_fake {

namespace {

constexpr UINT run_work = WM_APP + 17;
constexpr UINT_PTR tick_timer = 1;

HWND loop_window = nullptr;
DWORD loop_thread = 0;
std::function<void()> timer_tick;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_work) {
        std::unique_ptr<std::function<void()>> work(
            reinterpret_cast<std::function<void()>*>(lparam));
        (*work)();
        return 0;
    }
    if (message == WM_TIMER && wparam == tick_timer && timer_tick) {
        timer_tick();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void bind_to_calling_thread() {
    if (loop_window != nullptr) {
        return;
    }
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = reinterpret_cast<HINSTANCE>(&__ImageBase);
    window_class.lpszClassName = L"QuorvaneFakeWebViewLoop";
    RegisterClassW(&window_class);
    loop_window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, window_class.hInstance, nullptr);
    loop_thread = GetCurrentThreadId();
}

bool on_loop_thread() {
    return loop_window != nullptr && GetCurrentThreadId() == loop_thread;
}

void post(std::function<void()> work) {
    auto* carried = new std::function<void()>(std::move(work));
    if (!PostMessageW(loop_window, run_work, 0, reinterpret_cast<LPARAM>(carried))) {
        delete carried;
    }
}

void every(unsigned interval_ms, std::function<void()> tick) {
    timer_tick = std::move(tick);
    SetTimer(loop_window, tick_timer, interval_ms, nullptr);
}

}  // namespace webview_fake
