#include "win32_processes.hpp"

#include <windows.h>
// windows.h first: psapi.h relies on its types.
#include <psapi.h>

namespace sysapi::win32 {

namespace {
HANDLE as_handle(std::uintptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}
}  // namespace

bool enumerate_processes(std::uint32_t* ids, std::uint32_t size_bytes,
                         std::uint32_t* bytes_returned) {
    DWORD returned = 0;
    static_assert(sizeof(DWORD) == sizeof(std::uint32_t));
    const BOOL listed = ::EnumProcesses(reinterpret_cast<DWORD*>(ids), size_bytes, &returned);
    *bytes_returned = returned;
    return listed != FALSE;
}

std::uintptr_t open_process(std::uint32_t desired_access, bool inherit_handle,
                            std::uint32_t process_id) {
    return reinterpret_cast<std::uintptr_t>(
        ::OpenProcess(desired_access, inherit_handle ? TRUE : FALSE, process_id));
}

bool empty_working_set(std::uintptr_t process) {
    return ::EmptyWorkingSet(as_handle(process)) != FALSE;
}

bool close_handle(std::uintptr_t handle) {
    return ::CloseHandle(as_handle(handle)) != FALSE;
}

}  // namespace sysapi::win32
