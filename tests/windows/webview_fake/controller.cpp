#include "controller.hpp"

#include "event_log.hpp"
#include "message_window.hpp"

namespace webview_fake {

namespace {

std::string rectangle(const RECT& r) {
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on a chain of
    // operator+ over temporaries.
    std::string text = "[";
    text += std::to_string(r.left);
    text += ", ";
    text += std::to_string(r.top);
    text += ", ";
    text += std::to_string(r.right);
    text += ", ";
    text += std::to_string(r.bottom);
    text += "]";
    return text;
}

}  // namespace

Controller::Controller(HWND parent) : parent_(parent), webview_(make<WebView>()) {}

HRESULT Controller::usable() const {
    if (!on_loop_thread()) {
        EventLine("wrong_thread").write();
        return RPC_E_WRONG_THREAD;
    }
    if (closed_) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    return S_OK;
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
    if (visible == nullptr) {
        return E_POINTER;
    }
    *visible = visible_ ? TRUE : FALSE;
    return S_OK;
}

HRESULT Controller::put_IsVisible(BOOL visible) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    visible_ = visible != FALSE;
    EventLine("visible").flag("value", visible_).write();
    return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
    if (bounds == nullptr) {
        return E_POINTER;
    }
    *bounds = bounds_;
    return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    bounds_ = bounds;
    EventLine("bounds").json("value", rectangle(bounds)).write();
    return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    EventLine("move_focus").number("reason", reason).write();
    return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    EventLine("parent_position_changed").write();
    return S_OK;
}

HRESULT Controller::Close() {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    closed_ = true;
    webview_->close();
    EventLine("controller_closed").write();
    return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** webview) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    return webview_.copy_to(webview);
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
    if (parent == nullptr) {
        return E_POINTER;
    }
    *parent = parent_;
    return S_OK;
}

HRESULT Controller::put_ParentWindow(HWND parent) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    parent_ = parent;
    return S_OK;
}

std::string Controller::describe() const {
    return "{\"parent\": " + std::to_string(reinterpret_cast<UINT_PTR>(parent_)) +
           ", \"bounds\": " + rectangle(bounds_) +
           ", \"visible\": " + (visible_ ? "true" : "false") +
           ", \"closed\": " + (closed_ ? "true" : "false") +
           ", \"webview\": " + webview_->describe() + "}";
}

}  // namespace webview_fake
