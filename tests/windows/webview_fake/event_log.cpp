/*
 * Builds lines of the JSON events log and appends them to events.jsonl in the hook folder that the
 * environment names. An EventLine begins as an open object holding the event kind, and each
 * chained call adds one ", name: value" pair. write closes the object and appends it as one line.
 * The file is opened and closed on each write, with read and write sharing, so a test can read the
 * log while the fake runs.
 */
#include "event_log.hpp"

#include "text.hpp"

namespace webview_fake {

const std::wstring& hook_folder() {
    // Read once, on the first call; later changes to the variable are not seen.
    static const std::wstring folder = [] {
        wchar_t buffer[MAX_PATH * 2];
        const DWORD size =
            GetEnvironmentVariableW(L"QUORVANE_FAKE_WEBVIEW_HOOKS", buffer, MAX_PATH * 2);
        // GetEnvironmentVariableW gives 0 when the variable is unset, and gives the needed size
        // when the buffer is too small. Either case leaves the folder empty, which turns hooks
        // off.
        return size > 0 && size < MAX_PATH * 2 ? std::wstring(buffer, size) : std::wstring();
    }();
    return folder;
}

EventLine::EventLine(std::string_view kind) : line_("{\"event\": " + json_quote(kind)) {}

EventLine& EventLine::text(std::string_view name, std::string_view value) {
    return json(name, json_quote(value));
}

EventLine& EventLine::text(std::string_view name, std::wstring_view value) {
    // The UTF-8 temporary lives until the end of this full expression, which covers the nested
    // call that copies it into line_.
    return text(name, std::string_view(utf8(value)));
}

EventLine& EventLine::text(std::string_view name, const wchar_t* value) {
    if (value == nullptr) {
        // A null wide string is logged as JSON null, not as an empty string.
        return json(name, "null");
    }
    return text(name, std::wstring_view(value));
}

EventLine& EventLine::number(std::string_view name, long long value) {
    return json(name, std::to_string(value));
}

EventLine& EventLine::flag(std::string_view name, bool value) {
    return json(name, value ? "true" : "false");
}

// json_value goes in unquoted, so callers must pass valid JSON text.
EventLine& EventLine::json(std::string_view name, std::string_view json_value) {
    line_ += ", ";
    line_ += json_quote(name);
    line_ += ": ";
    line_ += json_value;
    return *this;
}

void EventLine::write() {
    if (hook_folder().empty()) {
        return;
    }
    // The closing brace is added only here, so line_ stays open for further fields.
    const std::string whole = line_ + "}\n";
    const std::wstring path = hook_folder() + L"\\events.jsonl";
    // OPEN_ALWAYS creates the log on the first write, and FILE_APPEND_DATA puts each line at the
    // end of the file.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace webview_fake
