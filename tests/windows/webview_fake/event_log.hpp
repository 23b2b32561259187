#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace webview_fake {

// The hook folder the tests name in QUORVANE_FAKE_WEBVIEW_HOOKS, or empty when hooks are off.
const std::wstring& hook_folder();

// One JSON line of the events log, which the tests read: {"event": KIND, ...}.
class EventLine {
  public:
    explicit EventLine(std::string_view kind);
    EventLine& text(std::string_view name, std::string_view value);
    EventLine& text(std::string_view name, std::wstring_view value);
    EventLine& text(std::string_view name, const wchar_t* value);
    EventLine& number(std::string_view name, long long value);
    EventLine& flag(std::string_view name, bool value);
    EventLine& json(std::string_view name, std::string_view json_value);
    // Appends the line to the events log; nothing when hooks are off.
    void write();

  private:
    std::string line_;
};

}  // namespace webview_fake
