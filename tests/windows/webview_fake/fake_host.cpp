// Drives the fake loader the way the shell's backend drives the runtime: environment, then
// controller, settings, handlers, a start script, the page filter, navigation; then answers
// page messages until one says "quit". Prints one "check NAME ok|FAILED" line a check.
#include <windows.h>

#include <shlwapi.h>

#include <WebView2.h>

#include <cstdio>
#include <functional>
#include <string>

#include "com_object.hpp"
#include "text.hpp"

using namespace webview_fake;

namespace {

// Counts FAILED checks. It decides the exit code in wmain.
int failures = 0;
// Completion handlers check that this is false. That shows the fake ran them later from the
// message loop, not synchronously inside the call that asked.
bool inside_call = false;  // set around every asynchronous call into the fake

void check(const char* name, bool passed) {
    std::printf("check %s %s\n", name, passed ? "ok" : "FAILED");
    // Flushed at once, so a test reading the output sees each check as it happens.
    std::fflush(stdout);
    if (!passed) {
        ++failures;
    }
}

// Only checks that the request was accepted. The outcome arrives later through the completion
// handler.
void check_async_call(const char* name, HRESULT result) {
    check(name, SUCCEEDED(result));
}

// Defines a COM class named after the interface with Callback appended, whose Invoke forwards to a
// stored std::function. parameters is the parenthesised parameter list, used both for Invoke and
// for the function type. arguments is the matching call list.
#define HOST_CALLBACK(Interface, parameters, arguments)                                  \
    class Interface##Callback : public ComObject<Interface> {                            \
      public:                                                                            \
        explicit Interface##Callback(std::function<HRESULT parameters> body)             \
            : body_(std::move(body)) {}                                                  \
        HRESULT STDMETHODCALLTYPE Invoke parameters override { return body_ arguments; } \
                                                                                         \
      private:                                                                           \
        std::function<HRESULT parameters> body_;                                         \
    };

HOST_CALLBACK(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
              (HRESULT result, ICoreWebView2Environment* environment), (result, environment))
HOST_CALLBACK(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
              (HRESULT result, ICoreWebView2Controller* controller), (result, controller))
HOST_CALLBACK(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
              (HRESULT result, LPCWSTR id), (result, id))
HOST_CALLBACK(ICoreWebView2NavigationStartingEventHandler,
              (ICoreWebView2 * sender, ICoreWebView2NavigationStartingEventArgs* args),
              (sender, args))
HOST_CALLBACK(ICoreWebView2WebResourceRequestedEventHandler,
              (ICoreWebView2 * sender, ICoreWebView2WebResourceRequestedEventArgs* args),
              (sender, args))
HOST_CALLBACK(ICoreWebView2WebMessageReceivedEventHandler,
              (ICoreWebView2 * sender, ICoreWebView2WebMessageReceivedEventArgs* args),
              (sender, args))
HOST_CALLBACK(ICoreWebView2NewWindowRequestedEventHandler,
              (ICoreWebView2 * sender, ICoreWebView2NewWindowRequestedEventArgs* args),
              (sender, args))
#undef HOST_CALLBACK

template <class Callback, class Body>
Ref<Callback> callback(Body body) {
    // Class template argument deduction takes the signature from a non-generic lambda or a
    // function pointer such as on_controller.
    return make<Callback>(std::function(body));
}

// Copies a CoTaskMem string and frees it. A null string becomes empty.
std::wstring take(LPWSTR text) {
    std::wstring copy = text != nullptr ? text : L"";
    CoTaskMemFree(text);
    return copy;
}

// The origin whose index.html answer_request serves and whose navigations the NavigationStarting
// handler lets through.
constexpr wchar_t page_origin[] = L"http://quorvane.localhost/";

// These globals keep the objects alive until the loop ends. wmain drops them before
// CoUninitialize.
Ref<ICoreWebView2Environment> environment;
Ref<ICoreWebView2Controller> controller;
Ref<ICoreWebView2> webview;

HRESULT answer_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ICoreWebView2WebResourceRequest* raw_request = nullptr;
    args->get_Request(&raw_request);
    auto request = Ref<ICoreWebView2WebResourceRequest>::adopt(raw_request);
    LPWSTR raw_uri = nullptr;
    request->get_Uri(&raw_uri);
    const std::wstring uri = take(raw_uri);
    const bool page = uri == std::wstring(page_origin) + L"index.html";
    const std::string body = page ? "<p>host page</p>" : "missing";
    IStream* content = SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                         static_cast<UINT>(body.size()));
    ICoreWebView2WebResourceResponse* response = nullptr;
    const HRESULT made = environment->CreateWebResourceResponse(
        content, page ? 200 : 404, page ? L"OK" : L"Not Found",
        page ? L"Content-Type: text/html\r\nX-Host: one" : L"Content-Type: text/plain", &response);
    // The host drops its own stream reference once the response has been made.
    content->Release();
    check("response_created", SUCCEEDED(made));
    ICoreWebView2HttpResponseHeaders* headers = nullptr;
    response->get_Headers(&headers);
    headers->AppendHeader(L"X-Appended", L"two");
    BOOL has = FALSE;
    // The header was added as Content-Type, so asking for content-type tests that lookups ignore
    // case.
    headers->Contains(L"content-type", &has);
    check("headers_contain_ignoring_case", has == TRUE);
    headers->Release();
    args->put_Response(response);
    response->Release();
    return S_OK;
}

// Echoes string messages back as "source|text" and non-string messages back unchanged as JSON. The
// string quit ends the loop instead.
HRESULT answer_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR raw_source = nullptr;
    args->get_Source(&raw_source);
    const std::wstring source = take(raw_source);
    LPWSTR raw_text = nullptr;
    if (SUCCEEDED(args->TryGetWebMessageAsString(&raw_text))) {
        const std::wstring text = take(raw_text);
        if (text == L"quit") {
            // The value passed here becomes message.wParam after GetMessageW returns 0 in wmain.
            PostQuitMessage(failures == 0 ? 0 : 1);
            return S_OK;
        }
        return webview->PostWebMessageAsString((source + L"|" + text).c_str());
    }
    LPWSTR raw_json = nullptr;
    args->get_WebMessageAsJson(&raw_json);
    return webview->PostWebMessageAsJson(take(raw_json).c_str());
}

// Sets up the webview the way the shell's backend does. All handlers and the request filter are in
// place before the start script is added. The navigation waits for the script's completion.
void on_webview_ready() {
    ICoreWebView2Settings* raw_settings = nullptr;
    check("settings", SUCCEEDED(webview->get_Settings(&raw_settings)));
    auto settings = Ref<ICoreWebView2Settings>::adopt(raw_settings);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);

    // One token is reused for every registration, since no handler is ever removed.
    EventRegistrationToken token;
    webview->add_NavigationStarting(
        callback<ICoreWebView2NavigationStartingEventHandlerCallback>(
            [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                LPWSTR uri = nullptr;
                args->get_Uri(&uri);
                const bool ours = take(uri).rfind(page_origin, 0) == 0;
                return args->put_Cancel(ours ? FALSE : TRUE);
            })
            .get(),
        &token);
    webview->add_WebResourceRequested(
        callback<ICoreWebView2WebResourceRequestedEventHandlerCallback>(
            [](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                return answer_request(args);
            })
            .get(),
        &token);
    webview->add_WebMessageReceived(
        callback<ICoreWebView2WebMessageReceivedEventHandlerCallback>(
            [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                return answer_message(args);
            })
            .get(),
        &token);
    webview->add_NewWindowRequested(
        callback<ICoreWebView2NewWindowRequestedEventHandlerCallback>(
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                // Every new-window request is marked handled without giving a window.
                return args->put_Handled(TRUE);
            })
            .get(),
        &token);
    // Only requests under the page origin, in any context, reach answer_request.
    webview->AddWebResourceRequestedFilter(L"http://quorvane.localhost/*",
                                           COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    // The fake answers methods it does not implement with E_NOTIMPL, and this check asserts that.
    check("other_methods_not_implemented", webview->NavigateToString(L"<p></p>") == E_NOTIMPL);

    inside_call = true;
    const HRESULT added = webview->AddScriptToExecuteOnDocumentCreated(
        L"window.hostScript = 1;",
        callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandlerCallback>(
            [](HRESULT result, LPCWSTR id) {
                check("script_completed_from_the_loop", !inside_call);
                check("script_id", SUCCEEDED(result) && id != nullptr && *id != L'\0');
                // Navigating only from this completion means the script is registered before the
                // page's document is created.
                return webview->Navigate((std::wstring(page_origin) + L"index.html").c_str());
            })
            .get());
    inside_call = false;
    check_async_call("script_added", added);
}

HRESULT on_controller(HRESULT result, ICoreWebView2Controller* created) {
    // This check runs first, before the controller result is used.
    check("controller_completed_from_the_loop", !inside_call);
    check("controller_created", SUCCEEDED(result) && created != nullptr);
    // Nothing else can follow without a controller, so the loop is ended.
    if (created == nullptr) {
        PostQuitMessage(2);
        return S_OK;
    }
    // Kept in a global so the controller outlives this handler.
    controller = Ref<ICoreWebView2Controller>(created);
    controller->put_Bounds(RECT{0, 0, 800, 600});
    controller->put_IsVisible(TRUE);
    ICoreWebView2* raw_webview = nullptr;
    controller->get_CoreWebView2(&raw_webview);
    webview = Ref<ICoreWebView2>::adopt(raw_webview);
    ICoreWebView2_22* with_sources = nullptr;
    check("webview_version_twenty_two",
          SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_22,
                                            reinterpret_cast<void**>(&with_sources))));
    // A successful QueryInterface adds a reference. It is released at once, since only the answer
    // matters.
    if (with_sources != nullptr) {
        with_sources->Release();
    }
    ICoreWebView2_23* newer = nullptr;
    // Asserts that the webview stops at version 22 by asking for 23 and expecting E_NOINTERFACE.
    check("no_later_webview_version",
          webview->QueryInterface(IID_ICoreWebView2_23, reinterpret_cast<void**>(&newer)) ==
              E_NOINTERFACE);
    on_webview_ready();
    return S_OK;
}

HRESULT on_environment(HRESULT result, ICoreWebView2Environment* created, HWND window) {
    check("environment_completed_from_the_loop", !inside_call);
    check("environment_created", SUCCEEDED(result) && created != nullptr);
    // Nothing else can follow without an environment, so the loop is ended.
    if (created == nullptr) {
        PostQuitMessage(2);
        return S_OK;
    }
    environment = Ref<ICoreWebView2Environment>(created);
    ICoreWebView2Environment5* middle = nullptr;
    // Checks that an intermediate version such as 5 is answered, not only 1 and 10.
    check("intermediate_environment_version",
          SUCCEEDED(created->QueryInterface(IID_ICoreWebView2Environment5,
                                            reinterpret_cast<void**>(&middle))));
    if (middle != nullptr) {
        middle->Release();
    }
    ICoreWebView2Environment10* latest = nullptr;
    check("environment_version_ten",
          SUCCEEDED(created->QueryInterface(IID_ICoreWebView2Environment10,
                                            reinterpret_cast<void**>(&latest))));
    auto environment10 = Ref<ICoreWebView2Environment10>::adopt(latest);
    ICoreWebView2ControllerOptions* raw_options = nullptr;
    environment10->CreateCoreWebView2ControllerOptions(&raw_options);
    auto options = Ref<ICoreWebView2ControllerOptions>::adopt(raw_options);
    // The fake's ControllerOptions records these values, so tests can see what the host asked for.
    options->put_IsInPrivateModeEnabled(TRUE);
    options->put_ProfileName(L"host");
    inside_call = true;
    // window comes from wmain through the lambda's capture and parents the controller.
    const HRESULT asked = environment10->CreateCoreWebView2ControllerWithOptions(
        window, options.get(),
        callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandlerCallback>(on_controller)
            .get());
    inside_call = false;
    check_async_call("controller_requested", asked);
    return S_OK;
}

// Returns the folder of this executable. For example, C:\t\fake_host.exe gives C:\t.
std::wstring own_folder() {
    wchar_t path[MAX_PATH];
    const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, size);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

}  // namespace

int wmain() {
    // WebView2 calls must come from a single-threaded apartment.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring loader_path = own_folder() + L"\\WebView2Loader.dll";
    // Loads the loader DLL that sits beside this executable. The flags search its own folder and
    // System32 for its dependencies.
    HMODULE loader =
        LoadLibraryExW(loader_path.c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    check("loader_loaded", loader != nullptr);
    if (loader == nullptr) {
        // The checks cannot go on without the loader, so the host exits with 2 at once.
        return 2;
    }
    using Create =
        HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    // Looks up the export that the shell's backend calls to start the runtime.
    auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(
        GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
    check("loader_exports_create", create != nullptr);
    if (create == nullptr) {
        return 2;
    }

    WNDCLASSW window_class{};
    // The window only parents the controller, so default handling is enough.
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"FakeHostWindow";
    RegisterClassW(&window_class);
    HWND window =
        CreateWindowExW(0, window_class.lpszClassName, L"fake host", WS_OVERLAPPEDWINDOW, 0, 0, 800,
                        600, nullptr, nullptr, window_class.hInstance, nullptr);
    check("window", window != nullptr);

    inside_call = true;
    const HRESULT asked =
        create(nullptr, L"C:\\fake-host-data", nullptr,
               callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerCallback>(
                   [window](HRESULT result, ICoreWebView2Environment* created) {
                       return on_environment(result, created, window);
                   })
                   .get());
    inside_call = false;
    check_async_call("environment_requested", asked);

    MSG message;
    // Runs until a PostQuitMessage. The fake's asynchronous completions and events arrive through
    // this loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Released before CoUninitialize, so the final Release calls happen while COM is still
    // initialised.
    webview = {};
    controller = {};
    environment = {};
    CoUninitialize();
    // Any failed check makes the exit code 1. Otherwise the code given to PostQuitMessage is
    // returned.
    return failures == 0 ? static_cast<int>(message.wParam) : 1;
}
