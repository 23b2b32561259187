// The app group's queries. The rest of the group (showing and hiding the application, its
// theme, dock and data stores, its listeners) is not carried out.
#include <functional>
#include <map>

#include "builtin_groups.hpp"
#include "builtin_request.hpp"

namespace shell {

namespace {

// The shell's own version, which is not the application's.
constexpr const char* shell_version = "0.1.0";

}  // namespace

bool run_app_command(const AppFacts& app, std::string_view command, CommandRequest&& request) {
    using nlohmann::json;
    static const std::map<std::string_view, std::function<json(const AppFacts&)>> queries = {
        {"name", [](const AppFacts& a) { return json(a.name); }},
        {"version", [](const AppFacts& a) { return json(a.version); }},
        {"identifier", [](const AppFacts& a) { return json(a.identifier); }},
        {"shell_version", [](const AppFacts&) { return json(shell_version); }},
        {"bundle_type", [](const AppFacts&) { return json(nullptr); }},
        {"supports_multiple_windows", [](const AppFacts&) { return json(true); }},
    };
    auto found = queries.find(command);
    if (found == queries.end()) {
        return decline_request(std::move(request));
    }
    return answer_request(std::move(request), found->second(app));
}

}  // namespace shell
