/*
 * Runs an application's command handler over a request and refuses the call when it is declined.
 * run_command_handler keeps its own copies of the name and reply channel before handing the
 * request over, so a false result, or a missing handle, still answers the page with "Command
 * <name> not found".
 */
#include "shell/command_handler.hpp"

#include <string>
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
    // The request is copied because decline takes it by rvalue reference while the caller keeps
    // its own.
    CommandRequest copy = request;
    return decline(std::move(copy));
}

}  // namespace

CommandHandler default_command_handler() {
    return {&decline, &decline_by_value};
}

bool run_command_handler(const CommandHandler& handler, CommandRequest&& request) {
    const std::string name = request.command_name;
    ReplyChannel own_channel = request.reply_channel;
    const bool handled = handler.handle != nullptr ? handler.handle(std::move(request))
                                                   : decline(std::move(request));
    if (!handled) {
        refuse_request(std::move(own_channel), "Command " + name + " not found");
    }
    // When handled, the handler has answered: our copy goes without a word.
    return handled;
}

ShellBuilder new_shell_builder() {
    return ShellBuilder{};
}

void set_command_handler(ShellBuilder& builder, CommandHandler handler) {
    builder.command_handler = handler;
}

}  // namespace shell
