#include "win32_loader.hpp"

#include <shlobj.h>

#include <cwchar>
#include <memory>
#include <string_view>
#include <vector>

#include "sysapi/try.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {

ShellResult<std::wstring> executable_folder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return ShellError{last_error_text("GetModuleFileNameW")};
        }
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            const std::size_t slash = path.find_last_of(L"\\/");
            if (slash == std::wstring::npos) {
                return ShellError{"the executable's path has no folder"};
            }
            return path.substr(0, slash);
        }
        if (buffer.size() >= 32768) {
            return ShellError{"the executable's path is too long"};
        }
        buffer.resize(buffer.size() * 2);
    }
}

ShellError environment_error(HRESULT result) {
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return ShellError{
            "the Microsoft Edge WebView2 Runtime is not installed: WebView2Loader.dll found no "
            "runtime (HRESULT " +
            hresult_text(result) + ")"};
    }
    return ShellError{"the WebView2 environment cannot be created (HRESULT " +
                      hresult_text(result) + ")"};
}

bool names_runtime_setting(std::wstring_view name) {
    for (const std::wstring_view prefix :
         {std::wstring_view(L"WEBVIEW2_"), std::wstring_view(L"COREWEBVIEW2_")}) {
        if (name.size() >= prefix.size() &&
            CompareStringOrdinal(name.data(), static_cast<int>(prefix.size()), prefix.data(),
                                 static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}

ShellResult<std::vector<std::wstring>> runtime_settings_in_environment() {
    const EnvironmentBlock block(GetEnvironmentStringsW());
    if (!block) {
        return ShellError{last_error_text("GetEnvironmentStringsW")};
    }
    std::vector<std::wstring> names;
    for (const wchar_t* entry = block.get(); *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        // A name never holds '=', apart from the first character of the hidden entries that
        // keep each drive's current folder.
        const std::size_t equals = text.find(L'=', 1);
        if (equals != std::wstring_view::npos && names_runtime_setting(text.substr(0, equals))) {
            names.emplace_back(text.substr(0, equals));
        }
    }
    return names;
}

}  // namespace

ShellStatus remove_runtime_settings_from_environment() {
    // Each removal takes one entry of a name, matched regardless of case; look again until
    // none is left.
    for (int round = 0; round < 4; ++round) {
        SYSAPI_TRY_BIND(const std::vector<std::wstring> names, runtime_settings_in_environment());
        if (names.empty()) {
            return shell_success();
        }
        for (const std::wstring& name : names) {
            if (!SetEnvironmentVariableW(name.c_str(), nullptr) &&
                GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
                return ShellError{
                    last_error_text("SetEnvironmentVariableW (removing " + to_utf8(name) + ")")};
            }
        }
    }
    return ShellError{"the WebView2 settings in the environment cannot be removed"};
}

ShellResult<WebViewLoader> load_webview_loader() {
    SYSAPI_TRY(remove_runtime_settings_from_environment());
    SYSAPI_TRY_BIND(const std::wstring folder, executable_folder());
    const std::wstring path = folder + L"\\" + loader_file_name;
    WebViewLoader loader;
    loader.module.reset(LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!loader.module) {
        const HRESULT result = HRESULT_FROM_WIN32(GetLastError());
        return ShellError{"WebView2Loader.dll cannot be loaded from " + to_utf8(path) +
                          " (HRESULT " + hresult_text(result) + ")"};
    }
    // The loader exports the function under this name; its type is the SDK header's.
    FARPROC entry = GetProcAddress(loader.module.get(), "CreateCoreWebView2EnvironmentWithOptions");
    if (entry == nullptr) {
        const HRESULT result = HRESULT_FROM_WIN32(GetLastError());
        return ShellError{
            "WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions "
            "(HRESULT " +
            hresult_text(result) + ")"};
    }
    loader.create_environment =
        reinterpret_cast<CreateEnvironmentFunction>(reinterpret_cast<void (*)()>(entry));
    return loader;
}

ShellResult<std::wstring> user_data_folder(std::string_view identifier) {
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find_first_of("\\/:*?\"<>|") != std::string_view::npos) {
        return ShellError{"the application identifier cannot name a folder: " +
                          std::string(identifier)};
    }
    PWSTR base = nullptr;
    const HRESULT result =
        SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base);
    const CoTaskText owned(base);
    if (FAILED(result) || base == nullptr) {
        return ShellError{"the local application data folder cannot be found (HRESULT " +
                          hresult_text(result) + ")"};
    }
    return std::wstring(base) + L"\\" + to_wide(identifier);
}

ShellResult<ComPtr<ICoreWebView2Environment>> create_environment(const WebViewLoader& loader,
                                                                 const std::wstring& user_data) {
    struct Outcome {
        bool done = false;
        HRESULT result = E_PENDING;
        ComPtr<ICoreWebView2Environment> environment;
    };
    auto outcome = std::make_shared<Outcome>();
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [outcome](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            if (outcome->done) {
                return S_OK;
            }
            outcome->done = true;
            outcome->result = result;
            outcome->environment = ComPtr<ICoreWebView2Environment>::retain(environment);
            return S_OK;
        });
    const HRESULT started =
        loader.create_environment(nullptr, user_data.c_str(), nullptr, handler.get());
    if (FAILED(started)) {
        outcome->done = true;  // a late completion is ignored
        return environment_error(started);
    }
    MSG message;
    while (!outcome->done) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return ShellError{
                "the thread was asked to quit while the WebView2 environment was "
                "being created"};
        }
        if (got < 0) {
            return ShellError{last_error_text("GetMessageW")};
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (FAILED(outcome->result) || !outcome->environment) {
        return environment_error(FAILED(outcome->result) ? outcome->result : E_POINTER);
    }
    return std::move(outcome->environment);
}

}  // namespace shell::win32
