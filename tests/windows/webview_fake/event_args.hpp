/*
 * Declares the three event argument objects the fake hands to host handlers: web message received,
 * navigation starting and new window requested. Each implements its interface's getters from
 * constructor values. A few plain accessors let the fake see what a handler decided once the
 * handlers return, such as a cancelled navigation or a handled new-window request.
 */
#pragma once

#include <string>

#include "com_object.hpp"

namespace webview_fake {

class WebMessageReceivedArgs : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
  public:
    // source is what get_Source reports. json is the message as JSON text, held narrow and widened
    // by the getters.
    WebMessageReceivedArgs(std::wstring source, std::string json);

    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

  private:
    std::wstring source_;
    std::string json_;
};

class NavigationStartingArgs : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
  public:
    NavigationStartingArgs(std::wstring uri, bool user_initiated, UINT64 navigation_id);

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) override;
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) override;
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigation_id) override;

    // True once a handler has put a nonzero Cancel. The fake reads it after the handlers run.
    bool cancelled() const { return cancel_; }

  private:
    std::wstring uri_;
    bool user_initiated_;
    UINT64 navigation_id_;
    // Starts false, so a navigation goes ahead unless some handler cancels it.
    bool cancel_ = false;
};

class NewWindowRequestedArgs : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
  public:
    NewWindowRequestedArgs(std::wstring uri, bool user_initiated);

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* new_window) override;
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** new_window) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) override;

    // True once a handler has put a nonzero Handled.
    bool handled() const { return handled_; }
    // True when the Ref stored by put_NewWindow holds a window.
    bool new_window_given() const { return static_cast<bool>(new_window_); }

  private:
    std::wstring uri_;
    bool user_initiated_;
    bool handled_ = false;
    Ref<ICoreWebView2> new_window_;
};

}  // namespace webview_fake
