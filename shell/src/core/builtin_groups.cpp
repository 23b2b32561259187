/*
 * Routes a built-in command to its group by group name, holding the app facts, the platform and
 * the page events the groups need. The window and webview groups share one handler; an unknown
 * group declines the request, releasing it unanswered and giving false.
 */
#include "builtin_groups.hpp"

#include <utility>

#include "builtin_request.hpp"
#include "shell/app_context.hpp"

namespace shell {

AppFacts app_facts_of(const AppContext& context) {
    // A missing version becomes an empty string.
    return AppFacts{context.identity.name, context.settings.version.value_or(""),
                    context.settings.identifier};
}

BuiltinGroups::BuiltinGroups(AppFacts app, BuiltinPlatform& platform)
    : app_(std::move(app)), platform_(platform), events_(platform) {}

bool BuiltinGroups::run(std::string_view group, std::string_view command,
                        CommandRequest&& request) {
    if (group == "app") {
        return run_app_command(app_, command, std::move(request));
    }
    // The webview group's queries are those of the web view's window: one web view each.
    if (group == "window" || group == "webview") {
        return run_window_command(platform_, command, std::move(request));
    }
    if (group == "path") {
        return run_path_command(command, std::move(request));
    }
    if (group == "event") {
        return run_event_command(events_, command, std::move(request));
    }
    return decline_request(std::move(request));
}

}  // namespace shell
