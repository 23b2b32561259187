// The WebView2 controller of each window: made in a private profile, its settings, its start
// scripts, added before the first navigation, and the rules for where it may go.
#include <cstdio>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge_init_script.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/page_server.hpp"
#include "shell/request_origin.hpp"
#include "win32_runtime.hpp"
#include "win32_text.hpp"
#include "window_url.hpp"

namespace shell::win32 {

namespace {

// The profile of the private web views; nothing of it is kept once they are closed.
constexpr const wchar_t* private_profile_name = L"quorvane";

const PageSourceUrl* page_source_url(const AppContext& context) {
    const auto& source = context.settings.build.page_source;
    return source ? std::get_if<PageSourceUrl>(&*source) : nullptr;
}

void refuse(const char* what, const std::string& uri) {
    std::fprintf(stderr, "%s refused: %s is not a page of this application\n", what,
                 uri.empty() ? "(no address)" : uri.c_str());
}

// An address's origin as a page's location.origin writes it: the scheme and host in lower
// case and the port unless it is the scheme's default.
std::optional<std::string> location_origin(std::string_view url) {
    const auto origin = url_scheme_and_host(url);
    if (!origin) {
        return std::nullopt;
    }
    std::string_view authority = url.substr(url.find("://") + 3);
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    std::string port;
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        port = std::string(authority.substr(colon + 1));
    }
    const bool default_port = port.empty() || (origin->scheme == "http" && port == "80") ||
                              (origin->scheme == "https" && port == "443");
    return origin->scheme + "://" + origin->host + (default_port ? "" : ":" + port);
}

// Each of the web view's handlers stands between the page and a default of the runtime's own:
// going anywhere, opening a popup window that none of these rules reach, a bridge that hears
// nothing. A web view without one is never given its page.
void require_handler(const WindowRecord& record, HRESULT added, const char* what) {
    if (FAILED(added)) {
        throw FatalStop("Failed to setup app: the web view of window " + record.label + " cannot " +
                        what + " (HRESULT " + hresult_text(added) + ")");
    }
}

}  // namespace

LocalOriginRules page_origin_rules(const AppContext& context) {
    LocalOriginRules rules;
    rules.page_scheme = "http";
    rules.page_host = std::string(page_server_host);
    if (const auto* source = page_source_url(context)) {
        rules.base_url = source->url;
    }
    return rules;
}

std::string window_start_url(const WindowSettings& settings, const AppContext& context) {
    return resolve_window_url(settings.url, context.settings.build.page_source,
                              std::string(page_server_origin) + "/");
}

std::string own_pages_only(std::string_view script, const AppContext& context) {
    nlohmann::json origins = {std::string(page_server_origin),
                              std::string(page_server_secure_origin)};
    if (const auto* source = page_source_url(context)) {
        if (const auto origin = location_origin(source->url)) {
            origins.push_back(*origin);
        }
    }
    // The scripts end with a line feed, and line comments may stand in them.
    return "if (window.self === window.top && " +
           origins.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           ".indexOf(window.location.origin) !== -1) {\n" + std::string(script) + "\n}\n";
}

ShellStatus Win32Runtime::start_webview(WindowRecord& record) {
    const std::uint32_t id = record.id;
    auto completed = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [this, id](HRESULT result, ICoreWebView2Controller* made) -> HRESULT {
            guarded([&] { on_controller_created(id, result, made); });
            return S_OK;
        });
    HWND window = record.window.get();
    auto private_environment =
        environment_.query<ICoreWebView2Environment10>(IID_ICoreWebView2Environment10);
    HRESULT started = E_NOINTERFACE;
    if (private_environment) {
        ComPtr<ICoreWebView2ControllerOptions> options;
        started = private_environment->CreateCoreWebView2ControllerOptions(options.put());
        if (SUCCEEDED(started) && options) {
            options->put_IsInPrivateModeEnabled(TRUE);
            options->put_ProfileName(private_profile_name);
            started = private_environment->CreateCoreWebView2ControllerWithOptions(
                window, options.get(), completed.get());
        }
    } else {
        // A runtime without profiles (before 1.0.1185) still gets a web view, kept in the
        // user data folder of this application alone.
        started = environment_->CreateCoreWebView2Controller(window, completed.get());
    }
    if (FAILED(started)) {
        return ShellError{"the web view of window " + record.label +
                          " cannot be created (HRESULT " + hresult_text(started) + ")"};
    }
    return shell_success();
}

void Win32Runtime::on_controller_created(std::uint32_t id, HRESULT result,
                                         ICoreWebView2Controller* made) {
    WindowRecord* record = window_by_id(id);
    if (record == nullptr) {
        if (made != nullptr) {
            made->Close();  // its window went before it came
        }
        return;
    }
    if (FAILED(result) || made == nullptr) {
        throw FatalStop("Failed to setup app: the web view of window " + record->label +
                        " cannot be created (HRESULT " +
                        hresult_text(FAILED(result) ? result : E_POINTER) + ")");
    }
    record->controller = ComPtr<ICoreWebView2Controller>::retain(made);
    ComPtr<ICoreWebView2> webview;
    const HRESULT got = made->get_CoreWebView2(webview.put());
    if (FAILED(got) || !webview) {
        throw FatalStop("Failed to setup app: the web view of window " + record->label +
                        " has no CoreWebView2 (HRESULT " + hresult_text(got) + ")");
    }
    record->view_state->webview = std::move(webview);
    fit_webview(*record);
    record->controller->put_IsVisible(IsWindowVisible(record->window.get()) ? TRUE : FALSE);
    configure_webview(*record);
    if (GetFocus() == record->window.get()) {
        record->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
    add_next_script(id);
}

void Win32Runtime::configure_webview(WindowRecord& record) {
    ICoreWebView2* webview = record.view_state->webview.get();
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webview->get_Settings(settings.put())) && settings) {
        settings->put_AreDefaultContextMenusEnabled(FALSE);
        settings->put_AreDevToolsEnabled(record.devtools ? TRUE : FALSE);
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_AreHostObjectsAllowed(FALSE);
        settings->put_IsWebMessageEnabled(TRUE);
        settings->put_IsScriptEnabled(record.scripts_enabled ? TRUE : FALSE);
        settings->put_AreDefaultScriptDialogsEnabled(TRUE);
    }

    const LocalOriginRules rules = page_origin_rules(context());
    // A link, a script, a dropped address, a redirect or the back list: nothing leaves the
    // application's own pages, in the top frame or in any other.
    auto on_navigation = [rules](ICoreWebView2*,
                                 ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
        LPWSTR raw = nullptr;
        std::string uri;
        if (SUCCEEDED(args->get_Uri(&raw))) {
            uri = take_co_string(raw);
        }
        if (!is_app_page_url(uri, rules)) {
            refuse("navigation", uri);
            args->put_Cancel(TRUE);
        }
        return S_OK;
    };
    EventRegistrationToken token{};
    auto navigation = make_callback<ICoreWebView2NavigationStartingEventHandler>(
        IID_ICoreWebView2NavigationStartingEventHandler, on_navigation);
    require_handler(record, webview->add_NavigationStarting(navigation.get(), &token),
                    "check its navigations");
    record.events.emplace_back(record.view_state->webview.share(),
                               &ICoreWebView2::remove_NavigationStarting, token);

    // Before ICoreWebView2_22 the page origin's filter does not take a frame's requests, which
    // would go to the network even for a frame of the page's own origin. The page has no
    // frames, so there none is let in.
    const bool frames_filtered =
        static_cast<bool>(record.view_state->webview.query<ICoreWebView2_22>(IID_ICoreWebView2_22));
    auto frame_navigation = make_callback<ICoreWebView2NavigationStartingEventHandler>(
        IID_ICoreWebView2NavigationStartingEventHandler,
        [on_navigation, frames_filtered](
            ICoreWebView2* source, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            if (frames_filtered) {
                return on_navigation(source, args);
            }
            std::fputs(
                "frame navigation refused: this web view cannot answer a frame's requests from "
                "memory\n",
                stderr);
            args->put_Cancel(TRUE);
            return S_OK;
        });
    require_handler(record, webview->add_FrameNavigationStarting(frame_navigation.get(), &token),
                    "check the navigations of its frames");
    record.events.emplace_back(record.view_state->webview.share(),
                               &ICoreWebView2::remove_FrameNavigationStarting, token);

    auto new_window = make_callback<ICoreWebView2NewWindowRequestedEventHandler>(
        IID_ICoreWebView2NewWindowRequestedEventHandler,
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            // Handled without a new web view: the request is denied and nothing opens.
            std::fputs("new window refused: this application opens none from its page\n", stderr);
            args->put_Handled(TRUE);
            return S_OK;
        });
    require_handler(record, webview->add_NewWindowRequested(new_window.get(), &token),
                    "refuse new windows");
    record.events.emplace_back(record.view_state->webview.share(),
                               &ICoreWebView2::remove_NewWindowRequested, token);

    add_page_filters(record);

    const std::uint32_t id = record.id;
    auto message = make_callback<ICoreWebView2WebMessageReceivedEventHandler>(
        IID_ICoreWebView2WebMessageReceivedEventHandler,
        [this, id](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            guarded([&] {
                if (WindowRecord* target = window_by_id(id)) {
                    on_bridge_message(*target, args);
                }
            });
            return S_OK;
        });
    require_handler(record, webview->add_WebMessageReceived(message.get(), &token),
                    "receive the bridge's messages");
    record.events.emplace_back(record.view_state->webview.share(),
                               &ICoreWebView2::remove_WebMessageReceived, token);
}

// The start scripts go in one after another, each once the one before is in, and the page is
// asked for only when all are: none of them may miss the first document.
void Win32Runtime::add_next_script(std::uint32_t id) {
    WindowRecord* record = window_by_id(id);
    if (record == nullptr || !record->view_state->webview) {
        return;
    }
    ICoreWebView2* webview = record->view_state->webview.get();
    const std::vector<std::wstring> scripts = start_scripts();
    if (record->scripts_added == scripts.size()) {
        const HRESULT navigated = webview->Navigate(record->start_url.c_str());
        if (FAILED(navigated)) {
            throw FatalStop("Failed to setup app: the page of window " + record->label +
                            " cannot be opened (HRESULT " + hresult_text(navigated) + ")");
        }
        return;
    }
    auto added = make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
        [this, id](HRESULT result, LPCWSTR) -> HRESULT {
            guarded([&] {
                WindowRecord* target = window_by_id(id);
                if (target == nullptr) {
                    return;
                }
                if (FAILED(result)) {
                    throw FatalStop("Failed to setup app: the bridge scripts of window " +
                                    target->label + " cannot be added (HRESULT " +
                                    hresult_text(result) + ")");
                }
                ++target->scripts_added;
                add_next_script(id);
            });
            return S_OK;
        });
    const std::wstring& script = scripts[record->scripts_added];
    const HRESULT started =
        webview->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get());
    if (FAILED(started)) {
        throw FatalStop("Failed to setup app: the bridge scripts of window " + record->label +
                        " cannot be added (HRESULT " + hresult_text(started) + ")");
    }
}

std::vector<std::wstring> Win32Runtime::start_scripts() const {
    std::vector<std::wstring> scripts;
    scripts.push_back(to_wide(
        own_pages_only(bridge_init_script(context().settings.security, bridge_key()), context())));
    for (std::string_view script : context().bridge_scripts) {
        scripts.push_back(to_wide(own_pages_only(script, context())));
    }
    return scripts;
}

}  // namespace shell::win32
