#pragma once

#include <string>

#include "com_object.hpp"
#include "webview.hpp"

namespace webview_fake {

class Controller : public ComObject<ICoreWebView2Controller> {
  public:
    explicit Controller(HWND parent);

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override;
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;

    WebView& webview() { return *webview_.get(); }
    // {"parent": ..., "bounds": [l, t, r, b], "visible": ..., "closed": ..., "webview": {...}}
    std::string describe() const;

  private:
    HRESULT usable() const;

    HWND parent_;
    RECT bounds_{};
    bool visible_ = true;
    bool closed_ = false;
    Ref<WebView> webview_;
};

}  // namespace webview_fake
