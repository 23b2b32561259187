#include <windows.h>

#include <memory>
#include <string>

#include "sysapi/named_thread.hpp"
#include "sysapi/utf16.hpp"
#include "win32_handle.hpp"

namespace sysapi {

namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> work;
};

// SetThreadDescription exists from Windows 10 1607 on; older systems leave the thread unnamed.
using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetDescription find_set_description() {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetThreadDescription")));
}

void name_current_thread(const std::string& name) {
    static const SetDescription set_description = find_set_description();
    if (set_description == nullptr) {
        return;
    }
    if (auto wide = utf16_from_utf8<wchar_t>(name, IllFormedText::keep_surrogates)) {
        (void)set_description(::GetCurrentThread(), wide->c_str());
    }
}

DWORD WINAPI run_thread(void* raw) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    name_current_thread(start->name);
    start->work();
    return 0;
}

HANDLE handle_of(std::uintptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

Status NamedThread::join() && {
    joinable_ = false;
    const win32::KernelHandle thread(handle_of(handle_));
    if (::WaitForSingleObject(thread.get(), INFINITE) != WAIT_OBJECT_0) {
        return SysError{::GetLastError(), "WaitForSingleObject"};
    }
    return success();
}

Result<NamedThread> spawn_named_thread(const ThreadSettings& settings, std::function<void()> work) {
    auto start = std::make_unique<ThreadStart>(ThreadStart{settings.name, std::move(work)});
    // The size is a reservation: the system commits the stack only as it grows.
    HANDLE thread = ::CreateThread(nullptr, settings.stack_size, &run_thread, start.get(),
                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        return SysError{::GetLastError(), "CreateThread"};
    }
    start.release();  // the thread owns it now
    return NamedThread(reinterpret_cast<std::uintptr_t>(thread));
}

}  // namespace sysapi
