#include <string_view>

#include "lifecycle_handlers.hpp"
#include "shell/event_loop.hpp"
#include "shell/menu_choice.hpp"
#include "shell/shell_handle.hpp"

namespace native {

void handle_menu_choice(const shell::ShellHandle& app, shell::MenuChoice choice) {
    if (std::string_view(choice.id) != std::string_view("quit")) {
        return;
    }
    if (!shell::post_exit_request(app, shell::QuitRequest{0})) {
        // The loop can no longer be reached: end the program here, as the loop would have.
        shell::release_shell_resources(app);
        shell::exit_process(0);
    }
}

}  // namespace native
