// Stands in for a program the layer starts: records how it was called, then ends with the exit
// code it is told. "--sleep" makes it wait instead, as a process for the RAM tests to trim.
#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) {
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    }
    return out;
}

bool write_all(const std::wstring& path, int count, wchar_t** arguments) {
    std::string content;
    for (int i = 0; i < count; ++i) {
        content += utf8(arguments[i]);
        content += '\0';
    }
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    ::CloseHandle(file);
    return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"--sleep") {
        ::Sleep(30000);  // the test ends it sooner; this bounds a forgotten one
        return 0;
    }
    wchar_t record[MAX_PATH * 4];
    const DWORD length = ::GetEnvironmentVariableW(L"QUORVANE_ARGS_RECORD", record, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) {
        return 90;
    }
    // Late on purpose: a caller that does not wait finds nothing yet.
    ::Sleep(300);
    int parsed_count = 0;
    wchar_t** parsed = ::CommandLineToArgvW(::GetCommandLineW(), &parsed_count);
    if (parsed == nullptr || !write_all(std::wstring(record) + L".argv", parsed_count, parsed) ||
        !write_all(std::wstring(record) + L".crt", argc, argv)) {
        return 91;
    }
    ::LocalFree(parsed);
    wchar_t code[16];
    if (::GetEnvironmentVariableW(L"QUORVANE_EXIT_CODE", code, 16) > 0) {
        return static_cast<int>(std::wcstol(code, nullptr, 10));
    }
    return 0;
}
