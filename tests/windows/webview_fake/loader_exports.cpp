// The loader's exported functions, as the SDK header declares them.
#include <windows.h>

#include <WebView2.h>

#include <cwchar>
#include <string>
#include <string_view>

#include "environment.hpp"
#include "event_log.hpp"
#include "hook_commands.hpp"
#include "message_window.hpp"
#include "text.hpp"

using namespace webview_fake;

namespace {

void log_text_option(EventLine& line, const char* name, HRESULT result, LPWSTR value) {
    if (SUCCEEDED(result)) {
        line.text(name, value);
    }
    CoTaskMemFree(value);
}

std::string apartment() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (FAILED(CoGetApartmentType(&type, &qualifier))) {
        return "none";
    }
    switch (type) {
        case APTTYPE_STA:
        case APTTYPE_MAINSTA:
            return "single-threaded";
        case APTTYPE_MTA:
            return "multi-threaded";
        default:
            return "other";
    }
}

// Every WEBVIEW2_* and COREWEBVIEW2_* entry of the process's environment, as a JSON array of
// "NAME=VALUE" strings: the runtime's settings that the real loader would take from there.
std::string runtime_settings() {
    std::string entries = "[";
    LPWCH block = GetEnvironmentStringsW();
    if (block == nullptr) {
        return "null";
    }
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        for (const std::wstring_view prefix :
             {std::wstring_view(L"WEBVIEW2_"), std::wstring_view(L"COREWEBVIEW2_")}) {
            if (text.size() > prefix.size() &&
                same_text_ignoring_case(text.substr(0, prefix.size()), prefix)) {
                entries += (entries.size() > 1 ? ", " : "") + json_quote(utf8(text));
            }
        }
    }
    FreeEnvironmentStringsW(block);
    return entries + "]";
}

// Taken while the program loads this library.
const std::string runtime_settings_at_load = runtime_settings();

}  // namespace

STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (handler == nullptr) {
        return E_POINTER;
    }
    bind_to_calling_thread();
    start_hook_commands();

    EventLine line("environment_requested");
    line.text("browser_folder", browser_folder)
        .text("user_data_folder", user_data_folder)
        .text("apartment", std::string_view(apartment()))
        .flag("with_options", options != nullptr)
        .json("runtime_settings_at_load", runtime_settings_at_load)
        .json("runtime_settings_at_call", runtime_settings());
    if (options != nullptr) {
        LPWSTR value = nullptr;
        log_text_option(line, "additional_browser_arguments",
                        options->get_AdditionalBrowserArguments(&value), value);
        value = nullptr;
        log_text_option(line, "language", options->get_Language(&value), value);
    }
    line.write();

    Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> completed(handler);
    post([completed] {
        auto environment = make<Environment>();
        EventLine("environment_created").write();
        completed->Invoke(S_OK, environment.get());
    });
    return S_OK;
}

STDAPI CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
}

STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
    return co_task_string(fake_browser_version, version);
}

STDAPI GetAvailableCoreWebView2BrowserVersionStringWithOptions(PCWSTR,
                                                               ICoreWebView2EnvironmentOptions*,
                                                               LPWSTR* version) {
    return co_task_string(fake_browser_version, version);
}

STDAPI CompareBrowserVersions(PCWSTR first, PCWSTR second, int* result) {
    if (first == nullptr || second == nullptr || result == nullptr) {
        return E_INVALIDARG;
    }
    const int order = std::wcscmp(first, second);
    *result = order < 0 ? -1 : (order > 0 ? 1 : 0);
    return S_OK;
}
