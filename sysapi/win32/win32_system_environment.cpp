#include "win32_system_environment.hpp"

#include <windows.h>

#include <optional>
#include <string>

#include "win32_environment.hpp"
#include "win32_read_grown.hpp"

namespace sysapi::win32 {

namespace {

using CreateEnvironmentBlockCall = BOOL(WINAPI*)(void**, HANDLE, BOOL);
using DestroyEnvironmentBlockCall = BOOL(WINAPI*)(void*);

struct UserenvCalls {
    CreateEnvironmentBlockCall create = nullptr;
    DestroyEnvironmentBlockCall destroy = nullptr;
    DWORD error = ERROR_SUCCESS;
};

template <typename Call>
Call find_call(HMODULE module, const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

const UserenvCalls& userenv_calls() {
    static const UserenvCalls calls = [] {
        // userenv.dll is no KnownDLL: imported, it would be looked for beside the program first.
        // Loaded here from the system folder alone, and kept for the process's life.
        HMODULE userenv = ::LoadLibraryExW(L"userenv.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (userenv == nullptr) {
            return UserenvCalls{nullptr, nullptr, ::GetLastError()};
        }
        UserenvCalls found{
            find_call<CreateEnvironmentBlockCall>(userenv, "CreateEnvironmentBlock"),
            find_call<DestroyEnvironmentBlockCall>(userenv, "DestroyEnvironmentBlock")};
        if (found.create == nullptr || found.destroy == nullptr) {
            found.error = ERROR_PROC_NOT_FOUND;
        }
        return found;
    }();
    return calls;
}

std::optional<std::wstring> own_variable(const wchar_t* name) {
    ::SetLastError(ERROR_SUCCESS);
    std::optional<std::wstring> value = read_grown([name](wchar_t* data, std::size_t size) {
        return ::GetEnvironmentVariableW(name, data, static_cast<DWORD>(size));
    });
    if (!value && ::GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
        return std::wstring();
    }
    return value;
}

// Gives this process's SystemRoot and SystemDrive the system's own values for the object's
// lifetime. CreateEnvironmentBlock copies both from the caller's environment (wine's does;
// Windows documents nothing either way) and expands the system's Path, windir and PSModulePath
// with them: a SystemRoot of the user's would choose the programs and modules found there.
class SystemRootInForce {
  public:
    explicit SystemRootInForce(const std::wstring& windows_folder)
        : root_(own_variable(L"SystemRoot")), drive_(own_variable(L"SystemDrive")) {
        ::SetEnvironmentVariableW(L"SystemRoot", windows_folder.c_str());
        if (windows_folder.size() >= 2 && windows_folder[1] == L':') {
            ::SetEnvironmentVariableW(L"SystemDrive", windows_folder.substr(0, 2).c_str());
        }
    }
    ~SystemRootInForce() {
        ::SetEnvironmentVariableW(L"SystemRoot", root_ ? root_->c_str() : nullptr);
        ::SetEnvironmentVariableW(L"SystemDrive", drive_ ? drive_->c_str() : nullptr);
    }
    SystemRootInForce(const SystemRootInForce&) = delete;
    SystemRootInForce& operator=(const SystemRootInForce&) = delete;

  private:
    std::optional<std::wstring> root_;
    std::optional<std::wstring> drive_;
};

}  // namespace

void destroy_environment_block(void* block) {
    userenv_calls().destroy(block);
}

Result<EnvironmentBlock> system_environment_block() {
    const UserenvCalls& calls = userenv_calls();
    if (calls.error != ERROR_SUCCESS) {
        return SysError{calls.error, "CreateEnvironmentBlock"};
    }
    const std::wstring windows_folder = system_windows_directory();
    if (windows_folder.empty()) {
        return SysError{ERROR_PATH_NOT_FOUND, "GetSystemWindowsDirectoryW"};
    }
    void* block = nullptr;
    {
        const SystemRootInForce system_root(windows_folder);
        if (!calls.create(&block, nullptr, FALSE)) {
            return SysError{::GetLastError(), "CreateEnvironmentBlock"};
        }
    }
    return EnvironmentBlock(block);
}

}  // namespace sysapi::win32
