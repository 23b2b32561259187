// Stands in for a program the layer starts: records how it was called, then ends with the exit
// code it is told. "--sleep" makes it wait instead, as a process for the RAM tests to trim.
// Its records and its exit code lie beside its own file (PROGRAM.argv, .crt, .env, .cwd; and
// PROGRAM.exit-code when given), since the layer passes on none of the caller's environment.
#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* text, int length = -1) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    }
    if (length < 0 && !out.empty()) {
        out.pop_back();  // the terminating NUL
    }
    return out;
}

bool write_file(const std::wstring& path, const std::string& content) {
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

// Each text followed by a NUL.
std::string nul_terminated(const std::vector<std::string>& texts) {
    std::string content;
    for (const std::string& text : texts) {
        content += text;
        content += '\0';
    }
    return content;
}

std::vector<std::string> all_of(int count, wchar_t** arguments) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back(utf8(arguments[i]));
    }
    return texts;
}

std::vector<std::string> own_environment() {
    std::vector<std::string> variables;
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* at = block; at != nullptr && *at != L'\0'; at += wcslen(at) + 1) {
        variables.push_back(utf8(at));
    }
    ::FreeEnvironmentStringsW(block);
    return variables;
}

std::wstring own_path() {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::optional<int> exit_code_beside(const std::wstring& program) {
    HANDLE file = ::CreateFileW((program + L".exit-code").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    char text[16] = {};
    DWORD read = 0;
    ::ReadFile(file, text, sizeof(text) - 1, &read, nullptr);
    ::CloseHandle(file);
    return std::atoi(text);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"--sleep") {
        ::Sleep(30000);  // the test ends it sooner; this bounds a forgotten one
        return 0;
    }
    const std::wstring program = own_path();
    if (program.empty()) {
        return 90;
    }
    // Late on purpose: a caller that does not wait finds nothing yet.
    ::Sleep(300);
    int parsed_count = 0;
    wchar_t** parsed = ::CommandLineToArgvW(::GetCommandLineW(), &parsed_count);
    if (parsed == nullptr) {
        return 91;
    }
    const std::vector<std::string> by_parser = all_of(parsed_count, parsed);
    ::LocalFree(parsed);
    wchar_t current[32768];
    const DWORD current_length = ::GetCurrentDirectoryW(32768, current);
    // The argument lists last: a test that finds them finds the rest written already.
    if (!write_file(program + L".env", nul_terminated(own_environment())) ||
        !write_file(program + L".cwd", utf8(current, static_cast<int>(current_length))) ||
        !write_file(program + L".crt", nul_terminated(all_of(argc, argv))) ||
        !write_file(program + L".argv", nul_terminated(by_parser))) {
        return 91;
    }
    return exit_code_beside(program).value_or(0);
}
