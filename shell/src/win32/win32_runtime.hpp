#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend_runtime.hpp"
#include "bridge_dispatch.hpp"
#include "builtin_groups.hpp"
#include "locked_access_rules.hpp"
#include "shell/app_context.hpp"
#include "shell/asset_provider.hpp"
#include "shell/menu.hpp"
#include "shell/request_origin.hpp"
#include "shell_builtin_platform.hpp"
#include "shell_runtime.hpp"
#include "win32_com.hpp"
#include "win32_handles.hpp"
#include "win32_loader.hpp"
#include "win32_webview2.hpp"

namespace shell {

// What a web view's handle points at; outlives the window so late answers find it gone.
struct PlatformWebView {
    win32::ComPtr<ICoreWebView2>
        webview;  // set once the controller is there, cleared with the window
    std::string label;
};

}  // namespace shell

namespace shell::win32 {

class Win32Runtime;

// One event registration on a web view, removed when its owner goes.
class WebViewEvent {
  public:
    using Remove = HRESULT (STDMETHODCALLTYPE ICoreWebView2::*)(EventRegistrationToken);

    WebViewEvent(ComPtr<ICoreWebView2> source, Remove remove, EventRegistrationToken token)
        : source_(std::move(source)), remove_(remove), token_(token) {}
    WebViewEvent(WebViewEvent&&) noexcept = default;
    WebViewEvent& operator=(WebViewEvent&&) noexcept = default;
    ~WebViewEvent() {
        if (source_) {
            (source_.get()->*remove_)(token_);
        }
    }

  private:
    ComPtr<ICoreWebView2> source_;
    Remove remove_;
    EventRegistrationToken token_;
};

// A window's size limits in logical pixels, applied at the window's DPI.
struct SizeLimits {
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
};

struct WindowRecord {
    Win32Runtime* runtime = nullptr;
    std::uint32_t id = 0;
    std::string label;
    UniqueWindow window;
    UniqueIcon icon;
    SizeLimits limits;
    bool filed = false;  // notices reach the listeners once the window is in the table
    std::wstring start_url;
    bool devtools = false;
    bool scripts_enabled = true;
    ComPtr<ICoreWebView2Controller> controller;
    std::shared_ptr<PlatformWebView> view_state;
    std::size_t scripts_added = 0;
    // Removed first: declared after the objects they point at.
    std::vector<WebViewEvent> events;
};

struct TrayRecord {
    Win32Runtime* runtime = nullptr;
    std::string id;
    UINT icon_id = 0;
    UniqueWindow window;  // hidden, never shown: receives the icon's notifications
    UniqueIcon icon;
    UniqueMenu menu;
    std::vector<std::string> menu_ids;  // the entry id of menu command i + 1
    std::wstring tooltip;
    bool menu_on_left_click = true;
    bool menu_on_right_click = true;
    bool pointer_inside = false;
    POINT last_pointer{};
};

// The shell on Win32 and WebView2: a GetMessageW loop with COM single-threaded on the main
// thread, windows hosting a WebView2 controller, the page server behind a resource filter on
// the page origin, the script bridge through web messages, and a notification-area icon.
class Win32Runtime final : public BackendRuntime<WindowRecord> {
  public:
    static ShellResult<std::shared_ptr<Win32Runtime>> create(ShellBuilder&& builder,
                                                             AppContext&& context);
    ~Win32Runtime() override;

    // The built-in groups' platform side: windows' state from the window manager of the
    // system, event callbacks run in the page through the web view's ExecuteScript.
    static WindowFacts facts_of(const WindowRecord& record);
    static bool page_is_live(const PlatformWebView& page);
    static void run_page_script(PlatformWebView& page, const std::string& script);

    // Pieces of the backend, one file each; called from the window procedures.
    LRESULT on_window_message(WindowRecord& record, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT on_tray_message(TrayRecord& tray, UINT message, WPARAM wparam, LPARAM lparam);
    void drain_queue();

  private:
    Win32Runtime(ShellBuilder&& builder, AppContext&& context);

    ShellStatus create_window_impl(const WindowSettings& settings) override;
    void run_loop_impl() override;
    void stop_loop_impl(std::int32_t exit_code) override;
    ShellStatus apply_window_request_impl(const WindowRequest& request) override;
    ShellStatus create_tray_impl(const TraySettings& settings) override;
    void release_impl() override;

    ShellStatus register_window_classes();
    void size_window(WindowRecord& record, const WindowSettings& settings);
    ShellStatus start_webview(WindowRecord& record);
    void on_controller_created(std::uint32_t id, HRESULT result, ICoreWebView2Controller* made);
    void configure_webview(WindowRecord& record);
    void add_next_script(std::uint32_t id);
    void fit_webview(WindowRecord& record);
    void add_page_filters(WindowRecord& record);
    void prepare_error_answer(const WindowRecord& record);
    void on_page_request(ICoreWebView2WebResourceRequestedEventArgs* args);
    bool answer_from_page_server(ICoreWebView2WebResourceRequestedEventArgs* args);
    void answer_with_error(ICoreWebView2WebResourceRequestedEventArgs* args);
    void on_bridge_message(WindowRecord& record, ICoreWebView2WebMessageReceivedEventArgs* args);
    bool on_close_request(WindowRecord& record);
    void on_window_notice(WindowRecord& record, WindowNotice notice);
    void on_window_destroyed(WindowRecord& record);
    std::vector<std::wstring> start_scripts() const;

    void add_tray_icon(TrayRecord& tray);
    void on_tray_pointer(TrayRecord& tray, UINT event, POINT at);
    void open_tray_menu(TrayRecord& tray, POINT at);

    HINSTANCE instance_ = nullptr;
    WebViewLoader loader_;
    ComPtr<ICoreWebView2Environment> environment_;
    // Made before the first navigation, for a request nothing else can answer.
    ComPtr<ICoreWebView2WebResourceResponse> error_answer_;
    // Requests that could not be answered at all: never completed, so never sent anywhere.
    std::vector<ComPtr<ICoreWebView2Deferral>> held_requests_;
    UniqueWindow loop_window_;
    UINT taskbar_created_message_ = 0;
    std::vector<std::unique_ptr<TrayRecord>> trays_;
    std::uint32_t next_window_id_ = 1;
    UINT next_tray_icon_id_ = 1;
    bool running_ = false;
    bool ending_ = false;
};

// Window classes and messages of the backend.
inline constexpr const wchar_t* loop_window_class = L"QuorvaneShellLoop";
inline constexpr const wchar_t* app_window_class = L"QuorvaneShellWindow";
inline constexpr const wchar_t* tray_window_class = L"QuorvaneShellTray";
inline constexpr UINT wake_message = WM_APP + 1;
inline constexpr UINT tray_callback_message = WM_APP + 2;
// Opens a tray's menu once the events posted before it have been handled.
inline constexpr UINT tray_menu_message = WM_APP + 3;
// Polls whether the pointer has left a tray icon: the notification area does not say so.
inline constexpr UINT_PTR tray_pointer_timer = 1;

LRESULT CALLBACK loop_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK app_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK tray_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Takes the tray's icon out of the notification area.
void remove_tray_icon(const TrayRecord& tray);

// The application's own origins as this web view addresses them: the page server (answered
// from memory under "http" and "https"), and the page source when it is an address.
LocalOriginRules page_origin_rules(const AppContext& context);
// The address the window loads first: its page resolved against the page source when that is
// an address, otherwise against the page server.
std::string window_start_url(const WindowSettings& settings, const AppContext& context);
// The web view's start scripts run in every document and frame: each is wrapped so that it
// acts only in the top frame of a document of the application's own origins.
std::string own_pages_only(std::string_view script, const AppContext& context);

}  // namespace shell::win32
