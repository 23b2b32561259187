#include "win32_runtime.hpp"

#include <objbase.h>

#include <utility>

#include "bridge_key.hpp"
#include "build_shell_on.hpp"
#include "shell/event_loop.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/shell_app.hpp"
#include "sysapi/secure_random.hpp"
#include "sysapi/try.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

LRESULT CALLBACK loop_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    } else if (message == wake_message) {
        if (auto* runtime =
                reinterpret_cast<Win32Runtime*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            runtime->drain_queue();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

Win32Runtime::Win32Runtime(ShellBuilder&& builder, AppContext&& context)
    : BackendRuntime(
          std::move(builder), std::move(context), make_bridge_key(sysapi::fill_secure_random),
          std::make_unique<ShellBuiltinPlatform<Win32Runtime>>(*this),
          [this] {
              return loop_window_ && PostMessageW(loop_window_.get(), wake_message, 0, 0) != 0;
          }),
      instance_(GetModuleHandleW(nullptr)) {}

Win32Runtime::~Win32Runtime() {
    // Their window procedures must not reach records that are going.
    for (auto& tray : trays_) {
        SetWindowLongPtrW(tray->window.get(), GWLP_USERDATA, 0);
    }
    trays_.clear();
    for (auto& [id, record] : windows_) {
        SetWindowLongPtrW(record->window.get(), GWLP_USERDATA, 0);
    }
    windows_.clear();
}

ShellStatus Win32Runtime::register_window_classes() {
    WNDCLASSEXW loop{};
    loop.cbSize = sizeof loop;
    loop.lpfnWndProc = &loop_window_procedure;
    loop.hInstance = instance_;
    loop.lpszClassName = loop_window_class;

    WNDCLASSEXW app{};
    app.cbSize = sizeof app;
    app.style = CS_HREDRAW | CS_VREDRAW;
    app.lpfnWndProc = &app_window_procedure;
    app.hInstance = instance_;
    app.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
    app.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    app.lpszClassName = app_window_class;

    WNDCLASSEXW tray{};
    tray.cbSize = sizeof tray;
    tray.lpfnWndProc = &tray_window_procedure;
    tray.hInstance = instance_;
    tray.lpszClassName = tray_window_class;

    for (const WNDCLASSEXW* window_class : {&loop, &app, &tray}) {
        if (RegisterClassExW(window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            return ShellError{last_error_text("RegisterClassExW")};
        }
    }
    return shell_success();
}

ShellResult<std::shared_ptr<Win32Runtime>> Win32Runtime::create(ShellBuilder&& builder,
                                                                AppContext&& context) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) {
        return ShellError{"COM cannot be initialised single-threaded (HRESULT " +
                          hresult_text(com) + ")"};
    }
    // Before any window: sizes are given in logical pixels and scaled per monitor by the shell.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

    std::shared_ptr<Win32Runtime> runtime(new Win32Runtime(std::move(builder), std::move(context)));
    SYSAPI_TRY(runtime->register_window_classes());
    runtime->loop_window_.reset(CreateWindowExW(0, loop_window_class, L"", 0, 0, 0, 0, 0,
                                                HWND_MESSAGE, nullptr, runtime->instance_,
                                                runtime.get()));
    if (!runtime->loop_window_) {
        return ShellError{last_error_text("CreateWindowExW (the loop's message window)")};
    }
    runtime->taskbar_created_message_ = RegisterWindowMessageW(L"TaskbarCreated");

    SYSAPI_TRY_BIND(runtime->loader_, load_webview_loader());
    SYSAPI_TRY_BIND(const std::wstring folder,
                    user_data_folder(runtime->context().settings.identifier));
    SYSAPI_TRY_BIND(runtime->environment_, create_environment(runtime->loader_, folder));
    return runtime;
}

void Win32Runtime::drain_queue() {
    // Before the loop runs, posted events wait for it; run() wakes it once more.
    while (running_ && !ending_) {
        auto event = queue().take();
        if (!event) {
            break;
        }
        guarded(*event);
    }
}

void Win32Runtime::run_loop_impl() {
    running_ = true;
    if (queue().has_pending()) {
        PostMessageW(loop_window_.get(), wake_message, 0, 0);
    }
    MSG message;
    while (!ending_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32Runtime::stop_loop_impl(std::int32_t exit_code) {
    ending_ = true;
    // Also ends a modal loop (a menu, a move) that runs inside the message being handled.
    PostQuitMessage(exit_code);
}

void Win32Runtime::release_impl() {
    for (auto& tray : trays_) {
        remove_tray_icon(*tray);
        KillTimer(tray->window.get(), tray_pointer_timer);
        SetWindowLongPtrW(tray->window.get(), GWLP_USERDATA, 0);
    }
    trays_.clear();
    for (auto& [id, record] : windows_) {
        if (record->controller) {
            record->controller->put_IsVisible(FALSE);
        }
        ShowWindow(record->window.get(), SW_HIDE);
    }
}

}  // namespace shell::win32

namespace shell {

ShellResult<ShellApp> build_shell(ShellBuilder&& builder, AppContext&& context) {
    return build_shell_on<win32::Win32Runtime>(std::move(builder), std::move(context));
}

}  // namespace shell
