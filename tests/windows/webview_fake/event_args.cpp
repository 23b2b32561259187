/*
 * Implements the argument objects the fake passes to the host's event handlers. Each object keeps
 * the values given to its constructor and answers the getters from them, handing strings out
 * through co_task_string. Only the Cancel, Handled and NewWindow setters change state. The fake
 * reads that state back through the accessors declared in event_args.hpp once the handlers have
 * run.
 */
#include "event_args.hpp"

#include "text.hpp"

namespace webview_fake {

namespace {

// Shared by every BOOL getter, so each one rejects a null out pointer with E_POINTER in the same
// way and writes only TRUE or FALSE.
HRESULT give(BOOL* out, bool value) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = value ? TRUE : FALSE;
    return S_OK;
}

}  // namespace

WebMessageReceivedArgs::WebMessageReceivedArgs(std::wstring source, std::string json)
    : source_(std::move(source)), json_(std::move(json)) {}

HRESULT WebMessageReceivedArgs::get_Source(LPWSTR* source) {
    return co_task_string(source_, source);
}

HRESULT WebMessageReceivedArgs::get_WebMessageAsJson(LPWSTR* json) {
    // The message is kept as UTF-8 JSON text and widened again on each call.
    return co_task_string(wide(json_), json);
}

HRESULT WebMessageReceivedArgs::TryGetWebMessageAsString(LPWSTR* text) {
    if (text == nullptr) {
        return E_POINTER;
    }
    // Only a JSON string literal gives a value here. For example, "\"hi\"" yields hi, while an
    // object or a number yields none.
    auto value = json_unquote(json_);
    if (!value) {
        *text = nullptr;
        return E_INVALIDARG;  // the page posted something other than a string
    }
    return co_task_string(wide(*value), text);
}

NavigationStartingArgs::NavigationStartingArgs(std::wstring uri, bool user_initiated,
                                               UINT64 navigation_id)
    : uri_(std::move(uri)), user_initiated_(user_initiated), navigation_id_(navigation_id) {}

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) {
    return co_task_string(uri_, uri);
}

HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* user_initiated) {
    return give(user_initiated, user_initiated_);
}

HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* redirected) {
    // The fake has no redirects, so this is false for every navigation.
    return give(redirected, false);
}

HRESULT NavigationStartingArgs::get_Cancel(BOOL* cancel) {
    return give(cancel, cancel_);
}

HRESULT NavigationStartingArgs::put_Cancel(BOOL cancel) {
    // Any nonzero BOOL counts as cancelled. It is stored as a plain bool for cancelled().
    cancel_ = cancel != FALSE;
    return S_OK;
}

HRESULT NavigationStartingArgs::get_NavigationId(UINT64* navigation_id) {
    if (navigation_id == nullptr) {
        return E_POINTER;
    }
    *navigation_id = navigation_id_;
    return S_OK;
}

NewWindowRequestedArgs::NewWindowRequestedArgs(std::wstring uri, bool user_initiated)
    : uri_(std::move(uri)), user_initiated_(user_initiated) {}

HRESULT NewWindowRequestedArgs::get_Uri(LPWSTR* uri) {
    return co_task_string(uri_, uri);
}

HRESULT NewWindowRequestedArgs::put_NewWindow(ICoreWebView2* new_window) {
    // Replaces whatever window an earlier call gave.
    new_window_ = Ref<ICoreWebView2>(new_window);
    return S_OK;
}

HRESULT NewWindowRequestedArgs::get_NewWindow(ICoreWebView2** new_window) {
    return new_window_.copy_to(new_window);
}

HRESULT NewWindowRequestedArgs::put_Handled(BOOL handled) {
    // Any nonzero BOOL counts as handled, which is stored as a plain bool for handled().
    handled_ = handled != FALSE;
    return S_OK;
}

HRESULT NewWindowRequestedArgs::get_Handled(BOOL* handled) {
    return give(handled, handled_);
}

HRESULT NewWindowRequestedArgs::get_IsUserInitiated(BOOL* user_initiated) {
    return give(user_initiated, user_initiated_);
}

}  // namespace webview_fake
