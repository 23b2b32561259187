// The dispatch decision over the program's own access rules, as both backends make it of a
// parsed message: the input is the page's URL on its first line, the window label on the
// second and the message after, whose key "k" is the launch's. Every admitted request is
// answered by stand-ins of the groups and the handler.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bridge_dispatch.hpp"
#include "bridge_message.hpp"
#include "bridge_message_dispatch.hpp"
#include "context/build_app_context.hpp"
#include "shell/reply.hpp"
#include "shell/request_origin.hpp"

namespace {

bool handle(shell::CommandRequest&& request) {
    if (request.command_name != "optimize_ram") {
        shell::release_request(std::move(request));
        return false;
    }
    shell::reply_with_text(std::move(request.reply_channel), shell::OutcomeSuccess{"ran"});
    return true;
}

bool handle_by_value(const shell::CommandRequest& request) {
    shell::CommandRequest copy = request;
    return handle(std::move(copy));
}

class StandInGroups final : public shell::BuiltinCommands {
  public:
    bool run(std::string_view group, std::string_view, shell::CommandRequest&& request) override {
        if (group == "window") {
            shell::release_request(std::move(request));
            return false;
        }
        shell::reply_with_text(std::move(request.reply_channel), shell::OutcomeSuccess{"done"});
        return true;
    }
};

std::string_view next_line(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const shell::LockedAccessRules rules(native::build_app_context({}).access_rules);
    static const shell::CommandHandler handler{&handle, &handle_by_value};
    static StandInGroups groups;
    static const shell::LocalOriginRules local{"quorvane", "localhost", std::nullopt, {}};

    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view url = next_line(text);
    const std::string_view label = next_line(text);
    (void)shell::is_app_page_url(url, local);
    auto parsed = shell::parse_bridge_message(text);
    if (!parsed) {
        return 0;
    }
    int answers = 0;
    const shell::WebViewHandle webview{std::string(label), std::string(label), nullptr};
    const shell::BridgeState state{"k", rules, handler, groups};
    const shell::DispatchOutcome outcome = shell::dispatch_bridge_message(
        state, std::move(parsed.value()), shell::MessageSender{url, webview}, local,
        [&answers](std::uint32_t, std::uint32_t, shell::ReplyKind, const std::string&) {
            ++answers;
        });
    // A request is answered exactly once, unless it was dropped for its key.
    if ((outcome == shell::DispatchOutcome::dropped_wrong_key) != (answers == 0) || answers > 1) {
        __builtin_trap();
    }
    return 0;
}
