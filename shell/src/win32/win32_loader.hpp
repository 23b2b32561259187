#pragma once

#include <string>
#include <string_view>

#include "shell/shell_error.hpp"
#include "win32_com.hpp"
#include "win32_handles.hpp"
#include "win32_webview2.hpp"

namespace shell::win32 {

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// WebView2Loader.dll, loaded from the executable's own folder, and its entry point.
struct WebViewLoader {
    UniqueModule module;
    CreateEnvironmentFunction create_environment = nullptr;
};

inline constexpr const wchar_t* loader_file_name = L"WebView2Loader.dll";

// The loader takes the runtime's folder (whose DLL it loads into this process), the user data
// folder, extra browser arguments (a remote debugging port among them), the channels it
// searches and a script debugger's pipe from WEBVIEW2_* variables, ahead of what the program
// passes, and more from COREWEBVIEW2_*. The program runs elevated, but its environment is the
// user's, which any program of that user can change: every such variable is removed, before
// the loader is loaded, and so also for the runtime's processes and the program's children.
ShellStatus remove_runtime_settings_from_environment();

// Never by bare name: the program runs elevated, and a bare name would also find a copy in
// the current folder. The environment is cleared of the runtime's settings first.
ShellResult<WebViewLoader> load_webview_loader();

// The folder the web view keeps its data in: under the user's local application data, named
// by the application's identifier. Never the default, which lies beside the executable.
ShellResult<std::wstring> user_data_folder(std::string_view identifier);

// Creates the environment and waits for it, handling the thread's messages meanwhile as the
// runtime completes through them.
ShellResult<ComPtr<ICoreWebView2Environment>> create_environment(const WebViewLoader& loader,
                                                                 const std::wstring& user_data);

}  // namespace shell::win32
