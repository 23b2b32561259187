#include "commands/handle_command.hpp"

#include <cstring>
#include <string>
#include <utility>

#include "commands/clean_junk_files.hpp"
#include "commands/optimize_ram.hpp"
#include "shell/reply.hpp"

namespace native {

namespace {

using Command = std::string (*)();

// Exact byte comparison; the length decides first.
bool names(const std::string& name, std::string_view command) {
    return name.size() == command.size() &&
           std::memcmp(name.data(), command.data(), command.size()) == 0;
}

Command find_command(const std::string& name) {
    if (names(name, "optimize_ram")) {
        return &optimize_ram;
    }
    if (names(name, "clean_junk_files")) {
        return &clean_junk_files;
    }
    return nullptr;
}

}  // namespace

bool handle_command(shell::CommandRequest&& request) {
    shell::CommandRequest owned = std::move(request);
    Command command = find_command(owned.command_name);
    if (command == nullptr) {
        shell::release_request(std::move(owned));
        return false;
    }

    shell::reply_with_text(std::move(owned.reply_channel), shell::OutcomeSuccess{command()});

    // The answer is out; now the rest of the request goes, matched entries first.
    owned.matched_entries.reset();
    shell::release_request(std::move(owned));
    return true;
}

bool handle_command_by_value(const shell::CommandRequest& request) {
    shell::CommandRequest copy = request;
    return handle_command(std::move(copy));
}

}  // namespace native
