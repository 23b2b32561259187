#pragma once

#include <cstdint>

namespace shell {

enum class WindowOperation { show, hide, set_focus };

// A request sent to the window kept under `window_id`.
struct WindowRequest {
    std::uint32_t window_id = 0;
    WindowOperation operation = WindowOperation::show;
};

}  // namespace shell
