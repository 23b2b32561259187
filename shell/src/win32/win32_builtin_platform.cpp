#include "win32_builtin_platform.hpp"

#include <string>

#include "page_events.hpp"
#include "win32_runtime.hpp"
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

WindowFacts facts_of(const WindowRecord& record) {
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

ICoreWebView2* live_view(const std::shared_ptr<void>& page) {
    return page ? static_cast<WebViewState*>(page.get())->webview.get() : nullptr;
}

}  // namespace

std::vector<std::string> Win32BuiltinPlatform::window_labels() const {
    std::vector<std::string> labels;
    for (const WindowRecord* record : runtime_.windows()) {
        labels.push_back(record->label);
    }
    return labels;
}

std::optional<WindowFacts> Win32BuiltinPlatform::window_facts(std::string_view label) const {
    for (const WindowRecord* record : runtime_.windows()) {
        if (record->label == label) {
            return facts_of(*record);
        }
    }
    return std::nullopt;
}

bool Win32BuiltinPlatform::page_is_open(const std::shared_ptr<void>& page) const {
    return live_view(page) != nullptr;
}

void Win32BuiltinPlatform::deliver_event(const std::shared_ptr<void>& page, std::uint32_t handler,
                                         const std::string& event_json) {
    ICoreWebView2* view = live_view(page);
    if (view == nullptr) {
        return;
    }
    const std::wstring script = to_wide(event_callback_script(handler, event_json));
    auto done = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>(
        IID_ICoreWebView2ExecuteScriptCompletedHandler,
        [](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });
    view->ExecuteScript(script.c_str(), done.get());
}

}  // namespace shell::win32
