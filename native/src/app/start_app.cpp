#include "start_app.hpp"

#include <utility>

#include "commands/handle_command.hpp"
#include "context_creation.hpp"
#include "lifecycle_handlers.hpp"
#include "shell/app_context.hpp"
#include "shell/asset_table.hpp"
#include "shell/event_loop.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/shell_app.hpp"
#include "shell/shell_builder.hpp"

namespace native {

void start_app() {
    shell::ShellBuilder builder = shell::new_shell_builder();
    shell::set_setup_step(builder, &set_up_tray);
    shell::add_window_listener(builder, &handle_window_event);
    shell::set_command_handler(builder,
                               shell::CommandHandler{&handle_command, &handle_command_by_value});

    shell::AppContext context = create_app_context(shell::embedded_page_assets());

    auto app = shell::build_shell(std::move(builder), std::move(context));
    if (!app) {
        throw shell::FatalStop("error while running the application: " + app.error().message);
    }
    shell::run_event_loop(std::move(app).value());
}

}  // namespace native
