#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/asset_table.hpp"
#include "shell/forward.hpp"
#include "sysapi/named_thread.hpp"

namespace native {

inline constexpr std::size_t context_stack_size = 8 * 1024 * 1024;
inline constexpr std::string_view context_thread_name = "generated app context creation";
inline constexpr std::string_view context_failure_line =
    "the generated application context failed fatally during its creation\n";

inline sysapi::ThreadSettings context_thread_settings() {
    return sysapi::ThreadSettings{std::string(context_thread_name), context_stack_size};
}

// Builds the context on the context thread and waits for it. A thread that cannot be started
// is a fatal stop; a context that stops fatally ends the process with status 101.
shell::AppContext create_app_context(shell::AssetTable table);

}  // namespace native
