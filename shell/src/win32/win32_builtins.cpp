// The built-in command groups on this backend.
#include "shell/reply.hpp"
#include "win32_runtime.hpp"

namespace shell::win32 {

namespace {

// Takes no built-in command yet: each is answered "Command {} not found".
class NoBuiltinCommands final : public BuiltinCommands {
  public:
    bool run(std::string_view, std::string_view, CommandRequest&& request) override {
        release_request(std::move(request));
        return false;
    }
};

}  // namespace

std::unique_ptr<BuiltinCommands> make_builtin_commands(Win32Runtime&) {
    return std::make_unique<NoBuiltinCommands>();
}

}  // namespace shell::win32
