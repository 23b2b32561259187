#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge_dispatch.hpp"
#include "builtin_groups.hpp"
#include "locked_access_rules.hpp"
#include "shell/app_context.hpp"
#include "shell/asset_provider.hpp"
#include "shell/menu.hpp"
#include "shell/request_origin.hpp"
#include "shell_runtime.hpp"
#include "win32_builtin_platform.hpp"
#include "win32_com.hpp"
#include "win32_handles.hpp"
#include "win32_loader.hpp"
#include "win32_webview2.hpp"
#include "window_table.hpp"

namespace shell::win32 {

class Win32Runtime;

// What a web view's handle points at; outlives the window so late answers find it gone.
struct WebViewState {
    ComPtr<ICoreWebView2> webview;  // set once the controller is there, cleared with the window
    std::string label;
};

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
    std::shared_ptr<WebViewState> view_state;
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
class Win32Runtime final : public ShellRuntime {
  public:
    static ShellResult<std::shared_ptr<Win32Runtime>> create(ShellBuilder&& builder,
                                                             AppContext&& context);
    ~Win32Runtime() override;

    bool on_main_thread() const override;
    std::optional<ShellWindow> find_window(std::string_view label) override;
    ShellStatus apply_window_request(const WindowRequest& request) override;
    ShellStatus create_tray(const TraySettings& settings) override;
    void end_loop(std::int32_t exit_code) override;
    void release_platform_resources() override;
    [[noreturn]] void run(ShellApp& app) override;

    // Runs a step of a system callback; a fatal stop ends the loop and leaves run() afterwards.
    void guarded(const std::function<void()>& step);

    const AppContext& context() const { return context_; }
    WindowRecord* window_by_id(std::uint32_t id);
    std::vector<const WindowRecord*> windows() const;

    // Pieces of the backend, one file each; called from the window procedures.
    LRESULT on_window_message(WindowRecord& record, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT on_tray_message(TrayRecord& tray, UINT message, WPARAM wparam, LPARAM lparam);
    void drain_queue();

  protected:
    bool handle_own_notice(const ShellWindow& window, const WindowNotice& notice) override;

  private:
    Win32Runtime(ShellBuilder&& builder, AppContext&& context);

    ShellStatus register_window_classes();
    ShellStatus create_window(const WindowSettings& settings);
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
    ShellWindow shell_window(const WindowRecord& record);
    std::vector<std::wstring> start_scripts() const;

    void add_tray_icon(TrayRecord& tray);
    void on_tray_pointer(TrayRecord& tray, UINT event, POINT at);
    void open_tray_menu(TrayRecord& tray, POINT at);

    AppContext context_;
    LockedAccessRules rules_;
    AssetProvider assets_;
    std::string bridge_key_;
    Win32BuiltinPlatform builtin_platform_;
    std::unique_ptr<BuiltinGroups> builtins_;
    HINSTANCE instance_ = nullptr;
    WebViewLoader loader_;
    ComPtr<ICoreWebView2Environment> environment_;
    // Made before the first navigation, for a request nothing else can answer.
    ComPtr<ICoreWebView2WebResourceResponse> error_answer_;
    // Requests that could not be answered at all: never completed, so never sent anywhere.
    std::vector<ComPtr<ICoreWebView2Deferral>> held_requests_;
    UniqueWindow loop_window_;
    UINT taskbar_created_message_ = 0;
    WindowTable<WindowRecord> windows_;
    std::vector<std::unique_ptr<TrayRecord>> trays_;
    std::uint32_t next_window_id_ = 1;
    UINT next_tray_icon_id_ = 1;
    bool running_ = false;
    bool ending_ = false;
    std::int32_t exit_code_ = 0;
    std::exception_ptr fatal_;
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

// The application's own origins as this web view addresses them: the page server (answered
// from memory under "http" and "https"), and the page source when it is an address.
LocalOriginRules page_origin_rules(const AppContext& context);
// The address the window loads first: its page resolved against the page source when that is
// an address, otherwise against the page server.
std::string window_start_url(const WindowSettings& settings, const AppContext& context);
// The web view's start scripts run in every document and frame: each is wrapped so that it
// acts only in the top frame of a document of the application's own origins.
std::string own_pages_only(std::string_view script, const AppContext& context);

std::string make_bridge_key();
// The name the shell's answers carry among the page's web messages.
inline constexpr const char* bridge_channel = "quorvane";
std::string bridge_init_script(const SecuritySettings& security, const std::string& key);

}  // namespace shell::win32
