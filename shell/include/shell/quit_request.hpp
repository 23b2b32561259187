#pragma once

#include <cstdint>

namespace shell {

// Asks the event loop to end; the process then exits with `exit_code`.
struct QuitRequest {
    std::int32_t exit_code = 0;
};

}  // namespace shell
