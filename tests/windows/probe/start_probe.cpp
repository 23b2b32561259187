// A look inside the Windows program's start, for the windows tier. Linked into a test build of
// the program in which the linker routes the calls of build_app_context and build_shell through
// the two functions here (--wrap): the first reports whether a library beside the program is
// loaded by its name and the thread it runs on (its stack reservation and its description, read
// from inside it) and then builds the real context; the
// second reports its thread and stops the start there, so the test ends the same way whatever
// the backend does.
#include <windows.h>

#include <string>

#include "shell/app_context.hpp"
#include "shell/asset_table.hpp"
#include "shell/shell_app.hpp"
#include "shell/shell_builder.hpp"
#include "sysapi/standard_error.hpp"
#include "sysapi/utf16.hpp"

namespace native {
shell::AppContext real_build_app_context(shell::AssetTable table) __asm__(
    "__real__ZN6native17build_app_contextEN5shell10AssetTableE");
shell::AppContext probe_build_app_context(shell::AssetTable table) __asm__(
    "__wrap__ZN6native17build_app_contextEN5shell10AssetTableE");
}  // namespace native

namespace shell {
ShellResult<ShellApp> probe_build_shell(ShellBuilder&& builder, AppContext&& context) __asm__(
    "__wrap__ZN5shell11build_shellEONS_12ShellBuilderEONS_10AppContextE");
}  // namespace shell

namespace {

// Static initialisers run on the process's initial thread.
const DWORD initial_thread = ::GetCurrentThreadId();

using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

std::string current_thread_description() {
    auto get_description = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (get_description == nullptr) {
        return "(no GetThreadDescription)";
    }
    PWSTR description = nullptr;
    if (FAILED(get_description(::GetCurrentThread(), &description)) || description == nullptr) {
        return "(none)";
    }
    std::string text =
        sysapi::utf8_from_utf16<wchar_t>(description, sysapi::IllFormedText::keep_surrogates);
    ::LocalFree(description);
    return text;
}

std::string which_thread() {
    return ::GetCurrentThreadId() == initial_thread ? "the initial thread" : "another thread";
}

void report(const std::string& line) {
    (void)sysapi::write_standard_error("probe: " + line + "\n");
}

// Reached after the entry point's first step: by then a library beside the program is no
// longer found by its name alone.
std::string library_search_line() {
    HMODULE planted = ::LoadLibraryW(L"quorvane_planted.dll");
    if (planted != nullptr) {
        ::FreeLibrary(planted);
        return "a library beside the program is loaded by name";
    }
    return "a library beside the program is not loaded by name";
}

}  // namespace

shell::AppContext native::probe_build_app_context(shell::AssetTable table) {
    report(library_search_line());
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    ::GetCurrentThreadStackLimits(&low, &high);
    report("build_app_context runs on " + which_thread());
    report("stack reservation " + std::to_string(high - low) + " bytes");
    report("thread description '" + current_thread_description() + "'");
    return real_build_app_context(table);
}

shell::ShellResult<shell::ShellApp> shell::probe_build_shell(ShellBuilder&&, AppContext&&) {
    report("build_shell runs on " + which_thread());
    return ShellError{"the probe stops the start before the shell is built"};
}
