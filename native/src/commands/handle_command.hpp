#pragma once

#include "shell/forward.hpp"

namespace native {

// The program's command handler: runs `optimize_ram` or `clean_junk_files` when the name is
// exactly one of them and answers the request; declines every other name.
bool handle_command(shell::CommandRequest&& request);

// The by-value entry of the registration: copies the request and hands the copy on.
bool handle_command_by_value(const shell::CommandRequest& request);

}  // namespace native
