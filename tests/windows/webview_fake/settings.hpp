#pragma once

#include <string>
#include <utility>
#include <vector>

#include "com_object.hpp"

namespace webview_fake {

// The settings of one web view; every change is logged, and all start on, as in the runtime.
class Settings : public ComObject<ICoreWebView2Settings> {
  public:
#define QUORVANE_FAKE_SETTING(Name, index)                       \
    HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { \
        return read(index, value);                               \
    }                                                            \
    HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {  \
        return write(index, #Name, value);                       \
    }
    QUORVANE_FAKE_SETTING(AreDefaultContextMenusEnabled, 0)
    QUORVANE_FAKE_SETTING(AreDevToolsEnabled, 1)
    QUORVANE_FAKE_SETTING(IsStatusBarEnabled, 2)
    QUORVANE_FAKE_SETTING(AreHostObjectsAllowed, 3)
    QUORVANE_FAKE_SETTING(IsWebMessageEnabled, 4)
    QUORVANE_FAKE_SETTING(IsScriptEnabled, 5)
    QUORVANE_FAKE_SETTING(AreDefaultScriptDialogsEnabled, 6)
    QUORVANE_FAKE_SETTING(IsZoomControlEnabled, 7)
    QUORVANE_FAKE_SETTING(IsBuiltInErrorPageEnabled, 8)
#undef QUORVANE_FAKE_SETTING

    bool web_messages_enabled() const {
        return values_[4];
    }
    // {"AreDevToolsEnabled": false, ...}: the settings as they stand.
    std::string describe() const;

  private:
    HRESULT read(int index, BOOL* value) const;
    HRESULT write(int index, const char* name, BOOL value);

    bool values_[9] = {true, true, true, true, true, true, true, true, true};
    const char* names_[9] = {
        "AreDefaultContextMenusEnabled",  "AreDevToolsEnabled",   "IsStatusBarEnabled",
        "AreHostObjectsAllowed",          "IsWebMessageEnabled",  "IsScriptEnabled",
        "AreDefaultScriptDialogsEnabled", "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled"};
};

}  // namespace webview_fake
