#pragma once

#include "sysapi/result.hpp"
#include "sysapi/unique_handle.hpp"

namespace sysapi::win32 {

void destroy_environment_block(void* block);

// An environment block of the system's variables only (CreateEnvironmentBlock without a token),
// for a program the elevated process starts: none of the user's variables, which any program of
// that user can set, reaches it.
using EnvironmentBlock = UniqueHandle<void*, &destroy_environment_block, nullptr>;

Result<EnvironmentBlock> system_environment_block();

}  // namespace sysapi::win32
