/*
 * Keeps the two switch sets behind failing_calls.hpp: the call names made to fail and the
 * interface names withheld. A function-local static loads them from start.json on the first query.
 * After that, only set_call_failing changes them. Malformed start options are logged as
 * bad_start_options events and leave the affected switches unset rather than stopping the fake.
 */
#include "failing_calls.hpp"

#include <set>
#include <string>

#include "event_log.hpp"
#include "text.hpp"

namespace webview_fake {

namespace {

struct Switches {
    // The transparent std::less<> lets contains and find take a string_view without building a
    // std::string.
    std::set<std::string, std::less<>> failing;
    std::set<std::string, std::less<>> without;
};

Switches read_start_options() {
    Switches switches;
    if (hook_folder().empty()) {
        return switches;
    }
    const std::wstring path = hook_folder() + L"\\start.json";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return switches;
    }
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    // Reads until ReadFile fails or reports zero bytes at the end of the file.
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        text.append(chunk, got);
    }
    CloseHandle(file);
    const auto words = json_string_array(text);
    // Text that is not an array of strings is logged whole, and no switch is set.
    if (!words) {
        EventLine("bad_start_options").text("text", text).write();
        return switches;
    }
    for (const std::string& word : *words) {
        const std::string_view view(word);
        if (view.starts_with("fail:")) {
            // 5 is the length of "fail:". For example, "fail:Navigate" adds Navigate.
            switches.failing.emplace(view.substr(5));
        } else if (view.starts_with("without:")) {
            // 8 is the length of "without:". For example, "without:ICoreWebView2_22" withholds
            // that name.
            switches.without.emplace(view.substr(8));
        } else {
            EventLine("bad_start_options").text("word", word).write();
        }
    }
    return switches;
}

Switches& switches() {
    // Initialised on first use, so the hook folder and start.json must be in place before the
    // first query.
    static Switches read = read_start_options();
    return read;
}

}  // namespace

bool call_fails(std::string_view call) {
    return switches().failing.contains(call);
}

void set_call_failing(std::string_view call, bool failing) {
    if (failing) {
        switches().failing.emplace(call);
    } else if (auto found = switches().failing.find(call); found != switches().failing.end()) {
        switches().failing.erase(found);
    }
}

bool interface_offered(std::string_view interface_name) {
    return !switches().without.contains(interface_name);
}

HRESULT deliberate_failure(std::string_view call) {
    if (!call_fails(call)) {
        return S_OK;
    }
    // The event is logged only for calls that actually fail, so the log shows each deliberate
    // failure.
    EventLine("call_failed").text("call", call).write();
    return E_FAIL;
}

}  // namespace webview_fake
