// Until the Windows backend exists, a shell cannot be built on Windows: the program gets an
// error that says so, and its start-up ends with status 101.
#include "shell/app_context.hpp"
#include "shell/shell_app.hpp"
#include "shell/shell_builder.hpp"

namespace shell {

ShellResult<ShellApp> build_shell(ShellBuilder&&, AppContext&&) {
    return ShellError{"the desktop shell has no Windows backend in this build"};
}

}  // namespace shell
