// A library planted where a WebView2 runtime's folder would hold the runtime's DLL
// (EBWebView\x64\EmbeddedBrowserWebView.dll): once loaded into a process, it leaves a file
// beside itself, its own name with ".loaded" added, holding the path of the process's
// executable.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    wchar_t own[MAX_PATH];
    wchar_t process[MAX_PATH];
    const DWORD own_length = GetModuleFileNameW(self, own, MAX_PATH);
    const DWORD process_length = GetModuleFileNameW(nullptr, process, MAX_PATH);
    if (own_length == 0 || own_length >= MAX_PATH) {
        return TRUE;
    }
    const std::wstring mark = std::wstring(own, own_length) + L".loaded";
    HANDLE file = CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, process, process_length * sizeof(wchar_t), &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}
