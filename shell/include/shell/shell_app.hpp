#pragma once

#include <memory>
#include <optional>

#include "shell/forward.hpp"
#include "shell/icon_image.hpp"
#include "shell/shell_error.hpp"
#include "shell/shell_handle.hpp"

namespace shell {

// The built application: lent to the set-up step, then consumed by run_event_loop.
class ShellApp {
  public:
    explicit ShellApp(std::shared_ptr<ShellRuntime> runtime) : runtime_(std::move(runtime)) {}
    ShellApp(ShellApp&&) noexcept = default;
    ShellApp& operator=(ShellApp&&) noexcept = default;
    ShellApp(const ShellApp&) = delete;
    ShellApp& operator=(const ShellApp&) = delete;

    ShellHandle handle() const { return ShellHandle{runtime_}; }

  private:
    std::shared_ptr<ShellRuntime> runtime_;
};

// Builds the application from the builder's registrations and the context, both consumed.
// Must run on the process's initial thread.
ShellResult<ShellApp> build_shell(ShellBuilder&& builder, AppContext&& context);

// The context's window icon as the shell took it over, present or absent.
std::optional<IconImage> get_window_icon(const ShellApp& app);

}  // namespace shell
