#include "win32_runtime.hpp"

#include <string>

#include "win32_text.hpp"

namespace shell::win32 {

namespace {

std::string window_title(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, title.data(), length + 1);
    title.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return to_utf8(title);
}

bool closable(HWND window) {
    HMENU menu = GetSystemMenu(window, FALSE);
    if (menu == nullptr) {
        return false;
    }
    const UINT state = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

}  // namespace

WindowFacts Win32Runtime::facts_of(const WindowRecord& record) {
    HWND window = record.window.get();
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    const UINT dpi = GetDpiForWindow(window);
    RECT client{};
    GetClientRect(window, &client);
    POINT client_origin{0, 0};
    ClientToScreen(window, &client_origin);
    RECT frame{};
    GetWindowRect(window, &frame);
    RECT webview = client;
    if (record.controller) {
        record.controller->get_Bounds(&webview);
    }

    WindowFacts facts;
    facts.title = window_title(window);
    facts.visible = IsWindowVisible(window) != 0;
    facts.focused = GetForegroundWindow() == window;
    facts.decorated = (style & WS_CAPTION) == WS_CAPTION;
    facts.resizable = (style & WS_THICKFRAME) != 0;
    facts.maximizable = (style & WS_MAXIMIZEBOX) != 0;
    facts.minimizable = (style & WS_MINIMIZEBOX) != 0;
    facts.closable = closable(window);
    facts.enabled = IsWindowEnabled(window) != 0;
    facts.maximized = IsZoomed(window) != 0;
    facts.minimized = IsIconic(window) != 0;
    facts.fullscreen = false;  // this backend makes no window fullscreen
    facts.always_on_top = (ex_style & WS_EX_TOPMOST) != 0;
    facts.scale_factor = dpi == 0 ? 1.0 : dpi / 96.0;
    facts.inner_size = {client.right - client.left, client.bottom - client.top};
    facts.outer_size = {frame.right - frame.left, frame.bottom - frame.top};
    facts.webview_size = {webview.right - webview.left, webview.bottom - webview.top};
    facts.inner_position = {client_origin.x, client_origin.y};
    facts.outer_position = {frame.left, frame.top};
    facts.webview_position = {webview.left, webview.top};
    return facts;
}

bool Win32Runtime::page_is_live(const PlatformWebView& page) {
    return static_cast<bool>(page.webview);
}

void Win32Runtime::run_page_script(PlatformWebView& page, const std::string& script) {
    auto done = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>(
        IID_ICoreWebView2ExecuteScriptCompletedHandler,
        [](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });
    page.webview->ExecuteScript(to_wide(script).c_str(), done.get());
}

}  // namespace shell::win32
