// Starts a program with environment variables that wine would otherwise set from its prefix
// (TEMP, TMP, WINDIR, PATH), waits for it and ends with its exit status.
//   run_with_environment NAME=VALUE... [NAME+=VALUE (put first in a list)]... -- PROGRAM ARGS...
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring variable(const std::wstring& name) {
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name.c_str(), value.data(), size));
    return value;
}

std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

HANDLE inheritable(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    return handle;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int at = 1;
    for (; at < argc && std::wstring(argv[at]) != L"--"; ++at) {
        const std::wstring setting = argv[at];
        const auto equals = setting.find(L'=');
        if (equals == std::wstring::npos || equals == 0) {
            std::fwprintf(stderr, L"not NAME=VALUE: %ls\n", setting.c_str());
            return 120;
        }
        const bool prepend = setting[equals - 1] == L'+';
        const std::wstring name = setting.substr(0, prepend ? equals - 1 : equals);
        std::wstring value = setting.substr(equals + 1);
        if (prepend) {
            const std::wstring rest = variable(name);
            value += rest.empty() ? L"" : L";" + rest;
        }
        SetEnvironmentVariableW(name.c_str(), value.c_str());
    }
    if (at + 1 >= argc) {
        std::fputws(L"no program after --\n", stderr);
        return 120;
    }
    std::wstring command_line;
    for (int i = at + 1; i < argc; ++i) {
        command_line += (i > at + 1 ? L" " : L"") + quoted(argv[i]);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[at + 1], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::fwprintf(stderr, L"cannot start %ls: error %lu\n", argv[at + 1], GetLastError());
        return 121;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 122;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
