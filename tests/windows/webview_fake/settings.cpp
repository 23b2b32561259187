#include "settings.hpp"

#include "event_log.hpp"
#include "text.hpp"

namespace webview_fake {

std::string Settings::describe() const {
    std::string out = "{";
    for (int i = 0; i < 9; ++i) {
        out +=
            (i == 0 ? "" : ", ") + json_quote(names_[i]) + ": " + (values_[i] ? "true" : "false");
    }
    return out + "}";
}

HRESULT Settings::read(int index, BOOL* value) const {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = values_[index] ? TRUE : FALSE;
    return S_OK;
}

HRESULT Settings::write(int index, const char* name, BOOL value) {
    values_[index] = value != FALSE;
    EventLine("setting").text("name", std::string_view(name)).flag("value", values_[index]).write();
    return S_OK;
}

}  // namespace webview_fake
