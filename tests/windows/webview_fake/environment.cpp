#include "environment.hpp"

#include "event_log.hpp"
#include "failing_calls.hpp"
#include "message_window.hpp"
#include "text.hpp"
#include "web_resource.hpp"

namespace webview_fake {

namespace {

Ref<Controller> latest_controller;

}  // namespace

Controller* current_controller() {
    return latest_controller.get();
}

HRESULT ControllerOptions::get_ProfileName(LPWSTR* name) {
    return co_task_string(profile_name_, name);
}

HRESULT ControllerOptions::put_ProfileName(LPCWSTR name) {
    profile_name_ = name != nullptr ? name : L"";
    return S_OK;
}

HRESULT ControllerOptions::get_IsInPrivateModeEnabled(BOOL* enabled) {
    if (enabled == nullptr) {
        return E_POINTER;
    }
    *enabled = in_private_ ? TRUE : FALSE;
    return S_OK;
}

HRESULT ControllerOptions::put_IsInPrivateModeEnabled(BOOL enabled) {
    in_private_ = enabled != FALSE;
    return S_OK;
}

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    return create_controller(parent, nullptr, handler);
}

HRESULT Environment::CreateCoreWebView2ControllerWithOptions(
    HWND parent, ICoreWebView2ControllerOptions* options,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    if (options == nullptr) {
        return E_INVALIDARG;
    }
    return create_controller(parent, options, handler);
}

HRESULT Environment::create_controller(
    HWND parent, ICoreWebView2ControllerOptions* options,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    if (!on_loop_thread()) {
        EventLine("wrong_thread").write();
        return RPC_E_WRONG_THREAD;
    }
    if (handler == nullptr) {
        return E_POINTER;
    }
    EventLine line("controller_requested");
    line.number("parent", static_cast<long long>(reinterpret_cast<UINT_PTR>(parent)))
        .flag("with_options", options != nullptr);
    if (auto* ours = dynamic_cast<ControllerOptions*>(options)) {
        line.flag("in_private", ours->in_private()).text("profile_name", ours->profile_name());
    }
    line.write();

    Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> completed(handler);
    post([parent, completed] {
        if (!IsWindow(parent)) {
            completed->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), nullptr);
            return;
        }
        latest_controller = make<Controller>(parent);
        EventLine("controller_created").write();
        completed->Invoke(S_OK, latest_controller.get());
    });
    return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                               LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
    if (response == nullptr) {
        return E_POINTER;
    }
    if (HRESULT result = deliberate_failure("CreateWebResourceResponse"); FAILED(result)) {
        *response = nullptr;
        return result;
    }
    return make<WebResourceResponse>(content, status, reason, headers).copy_to(response);
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
    return co_task_string(fake_browser_version, version);
}

HRESULT Environment::CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) {
    if (options == nullptr) {
        return E_POINTER;
    }
    return make<ControllerOptions>().copy_to(options);
}

}  // namespace webview_fake
