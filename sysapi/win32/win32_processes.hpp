#pragma once

#include <cstdint>

// Declared without the process-status header: it renames EnumProcesses and EmptyWorkingSet by
// macro, which would also rename the members of sysapi::System that carry those names.
namespace sysapi::win32 {

bool enumerate_processes(std::uint32_t* ids, std::uint32_t size_bytes,
                         std::uint32_t* bytes_returned);
std::uintptr_t open_process(std::uint32_t desired_access, bool inherit_handle,
                            std::uint32_t process_id);
bool empty_working_set(std::uintptr_t process);
bool close_handle(std::uintptr_t handle);

}  // namespace sysapi::win32
