#pragma once

#include <string>
#include <string_view>

#include "bridge_dispatch.hpp"
#include "builtin_platform.hpp"
#include "page_events.hpp"

namespace shell {

struct AppContext;

// What the app group's queries answer, taken from the context once.
struct AppFacts {
    std::string name;
    std::string version;  // empty when the configuration gives none
    std::string identifier;
};
AppFacts app_facts_of(const AppContext& context);

// The shell's built-in command groups, the same on every backend: the app, window, webview,
// path and event groups. The backend lends the platform's side and answers for nothing else.
class BuiltinGroups final : public BuiltinCommands {
  public:
    BuiltinGroups(AppFacts app, BuiltinPlatform& platform);

    bool run(std::string_view group, std::string_view command, CommandRequest&& request) override;

    PageEvents& page_events() { return events_; }

  private:
    AppFacts app_;
    BuiltinPlatform& platform_;
    PageEvents events_;
};

// One group each; each gives false, with the request released unanswered, for a name it does
// not take.
bool run_app_command(const AppFacts& app, std::string_view command, CommandRequest&& request);
bool run_window_command(const BuiltinPlatform& platform, std::string_view command,
                        CommandRequest&& request);
bool run_path_command(std::string_view command, CommandRequest&& request);
bool run_event_command(PageEvents& events, std::string_view command, CommandRequest&& request);

}  // namespace shell
