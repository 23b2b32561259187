#include "context_creation.hpp"

#include <utility>

#include "context/build_app_context.hpp"
#include "fatal_report.hpp"
#include "run_on_thread.hpp"
#include "shell/app_context.hpp"
#include "shell/event_loop.hpp"
#include "shell/fatal_stop.hpp"

namespace native {

shell::AppContext create_app_context(shell::AssetTable table) {
    auto outcome = run_on_named_thread<shell::AppContext>(
        context_thread_settings(), [table]() { return build_app_context(table); });
    if (!outcome) {
        throw shell::FatalStop("unable to create thread with 8MiB stack: " +
                               render_system_error(outcome.error()));
    }
    if (!outcome.value()) {
        write_stderr(context_failure_line);
        shell::exit_process(101);
    }
    return std::move(*outcome.value());
}

}  // namespace native
