#pragma once

#include <string>

#include "com_object.hpp"
#include "controller.hpp"

namespace webview_fake {

class ControllerOptions : public ComObject<ICoreWebView2ControllerOptions> {
  public:
    HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* name) override;
    HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* enabled) override;
    HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL enabled) override;

    const std::wstring& profile_name() const { return profile_name_; }
    bool in_private() const { return in_private_; }

  private:
    std::wstring profile_name_;
    bool in_private_ = false;
};

// The environment answers every version of its interface up to the tenth, as one object.
class Environment : public ComObject<ICoreWebView2Environment10> {
  public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override;
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
        HWND parent, ICoreWebView2ControllerOptions* options,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;

  private:
    HRESULT create_controller(HWND parent, ICoreWebView2ControllerOptions* options,
                              ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);
};

// The controller created last: the one the hooks act on.
Controller* current_controller();
// Completes the controller request held back (see QUORVANE_FAKE_WEBVIEW_HOLD_CONTROLLER) with
// the result: a failure as the runtime reports one, success with a new controller. Gives false
// when no request is held.
bool release_held_controller(HRESULT result);

inline constexpr wchar_t fake_browser_version[] = L"120.0.0.0 quorvane-fake";

}  // namespace webview_fake
