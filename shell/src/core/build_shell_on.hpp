#pragma once

#include <memory>
#include <utility>

#include "shell/fatal_stop.hpp"
#include "shell/shell_app.hpp"
#include "shell_runtime.hpp"
#include "sysapi/try.hpp"

namespace shell {

// build_shell on a backend: its runtime, made by `Runtime::create` on the main thread.
template <typename Runtime>
ShellResult<ShellApp> build_shell_on(ShellBuilder&& builder, AppContext&& context) {
    if (!ShellRuntime::on_initial_thread()) {
        throw FatalStop("the event loop must be created on the main thread");
    }
    SYSAPI_TRY_BIND(auto runtime, Runtime::create(std::move(builder), std::move(context)));
    return ShellApp(std::move(runtime));
}

}  // namespace shell
