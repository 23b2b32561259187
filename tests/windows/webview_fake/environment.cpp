#include "environment.hpp"

#include <functional>
#include <utility>

#include "event_log.hpp"
#include "failing_calls.hpp"
#include "message_window.hpp"
#include "text.hpp"
#include "web_resource.hpp"

namespace webview_fake {

namespace {

Ref<Controller> latest_controller;

// A controller request the tests hold back, completed when they say so.
std::function<void(HRESULT)> held_completion;

bool holds_controller_requests() {
    wchar_t value[8] = {};
    return GetEnvironmentVariableW(L"QUORVANE_FAKE_WEBVIEW_HOLD_CONTROLLER", value,
                                   static_cast<DWORD>(std::size(value))) != 0;
}

}  // namespace

bool release_held_controller(HRESULT result) {
    if (!held_completion) {
        return false;
    }
    std::function<void(HRESULT)> complete = std::move(held_completion);
    held_completion = nullptr;
    complete(result);
    return true;
}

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
    auto complete = [parent, completed](HRESULT result) {
        if (FAILED(result)) {
            EventLine("controller_failed")
                .number("hresult", static_cast<long long>(result))
                .write();
            completed->Invoke(result, nullptr);
            return;
        }
        if (!IsWindow(parent)) {
            completed->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), nullptr);
            return;
        }
        latest_controller = make<Controller>(parent);
        EventLine("controller_created").write();
        completed->Invoke(S_OK, latest_controller.get());
    };
    if (holds_controller_requests()) {
        held_completion = complete;
        EventLine("controller_held").write();
        return S_OK;
    }
    post([complete] { complete(S_OK); });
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
