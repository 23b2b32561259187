#include "shell/command_handler.hpp"

#include <utility>

#include "shell/reply.hpp"
#include "shell/shell_builder.hpp"

namespace shell {

namespace {

bool decline(CommandRequest&& request) {
    release_request(std::move(request));
    return false;
}

bool decline_by_value(const CommandRequest& request) {
    CommandRequest copy = request;
    return decline(std::move(copy));
}

}  // namespace

CommandHandler default_command_handler() {
    return {&decline, &decline_by_value};
}

bool run_command_handler(const CommandHandler& handler, CommandRequest&& request) {
    if (handler.handle == nullptr) {
        return decline(std::move(request));
    }
    return handler.handle(std::move(request));
}

ShellBuilder new_shell_builder() {
    return ShellBuilder{};
}

void set_command_handler(ShellBuilder& builder, CommandHandler handler) {
    builder.command_handler = handler;
}

}  // namespace shell
