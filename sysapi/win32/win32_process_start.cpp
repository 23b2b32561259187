#include "win32_process_start.hpp"

#include <windows.h>

#include "sysapi/try.hpp"
#include "sysapi/utf16.hpp"
#include "win32_environment.hpp"
#include "win32_handle.hpp"
#include "win32_system_environment.hpp"

namespace sysapi::win32 {

namespace {

constexpr DWORD error_program_not_found = ERROR_FILE_NOT_FOUND;

bool is_file(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::wstring> in_folder(std::wstring folder, std::wstring_view file) {
    if (folder.empty()) {
        return std::nullopt;
    }
    if (folder.back() != L'\\' && folder.back() != L'/') {
        folder += L'\\';
    }
    folder += file;
    if (is_file(folder)) {
        return folder;
    }
    return std::nullopt;
}

bool is_plain_name(std::wstring_view name) {
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

// Programs that the system keeps in a folder of their own below the system folder.
struct ProgramHome {
    std::wstring_view name;
    std::wstring_view below_system_folder;
};
constexpr ProgramHome program_homes[] = {{L"powershell", L"WindowsPowerShell\\v1.0"}};

}  // namespace

std::wstring quote_argument(std::wstring_view argument) {
    const bool needs_quotes =
        argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring_view::npos;
    if (!needs_quotes) {
        return std::wstring(argument);
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote: there they are doubled.
        quoted.append(unit == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += unit;
    }
    quoted.append(backslashes * 2, L'\\');  // the closing quote follows them
    quoted += L'"';
    return quoted;
}

std::wstring command_line(std::wstring_view program_path,
                          const std::vector<std::wstring>& arguments) {
    // The program's own name is read up to the next quote, without escapes; a path holds none.
    std::wstring line = L"\"";
    line += program_path;
    line += L'"';
    for (const std::wstring& argument : arguments) {
        line += L' ';
        line += quote_argument(argument);
    }
    return line;
}

std::optional<std::wstring> find_program(std::wstring_view name) {
    if (!is_plain_name(name)) {
        return std::nullopt;
    }
    const std::wstring file = std::wstring(name) + L".exe";
    const std::wstring system = system_directory();
    std::vector<std::wstring> folders;
    for (const ProgramHome& home : program_homes) {
        if (home.name == name && !system.empty()) {
            folders.push_back(system + L"\\" + std::wstring(home.below_system_folder));
        }
    }
    folders.push_back(system);
    folders.push_back(system_windows_directory());
    for (const std::wstring& folder : folders) {
        if (auto found = in_folder(folder, file)) {
            return found;
        }
    }
    return std::nullopt;
}

Result<std::uint32_t> run_process_and_wait(std::string_view program,
                                           const std::vector<std::string>& arguments,
                                           std::uint32_t creation_flags) {
    const std::optional<std::wstring> name =
        utf16_from_utf8<wchar_t>(program, IllFormedText::keep_surrogates);
    if (!name) {
        return SysError{error_program_not_found, "program not found"};
    }
    const std::optional<std::wstring> program_path = find_program(*name);
    if (!program_path) {
        return SysError{error_program_not_found, "program not found"};
    }
    std::vector<std::wstring> wide_arguments;
    wide_arguments.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        std::optional<std::wstring> wide =
            utf16_from_utf8<wchar_t>(argument, IllFormedText::keep_surrogates);
        if (!wide) {
            return SysError{ERROR_NO_UNICODE_TRANSLATION, "CreateProcessW"};
        }
        wide_arguments.push_back(std::move(*wide));
    }
    std::wstring line = command_line(*program_path, wide_arguments);
    SYSAPI_TRY_BIND(const EnvironmentBlock environment, system_environment_block());
    // The current folder is the user's choice too, and the child looks for libraries there.
    const std::wstring current_folder = system_directory();
    if (current_folder.empty()) {
        return SysError{ERROR_PATH_NOT_FOUND, "GetSystemDirectoryW"};
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program_path->c_str(), line.data(), nullptr, nullptr, TRUE,
                          creation_flags | CREATE_UNICODE_ENVIRONMENT, environment.get(),
                          current_folder.c_str(), &startup, &started)) {
        return SysError{::GetLastError(), "CreateProcessW"};
    }
    KernelHandle process(started.hProcess);
    KernelHandle thread(started.hThread);

    if (::WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) {
        return SysError{::GetLastError(), "WaitForSingleObject"};
    }
    DWORD exit_code = 0;
    if (!::GetExitCodeProcess(process.get(), &exit_code)) {
        return SysError{::GetLastError(), "GetExitCodeProcess"};
    }
    return static_cast<std::uint32_t>(exit_code);
}

}  // namespace sysapi::win32
