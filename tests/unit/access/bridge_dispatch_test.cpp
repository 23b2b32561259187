#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge_dispatch.hpp"
#include "bridge_message_dispatch.hpp"
#include "context/build_app_context.hpp"
#include "shell/reply.hpp"

namespace {

constexpr const char* launch_key = "3f9a1c-launch-key";

struct Delivery {
    int count = 0;
    shell::ReplyKind kind = shell::ReplyKind::resolve;
    std::string json;
};

struct Observed {
    std::vector<std::string> handled_names;
    std::vector<std::string> builtin_calls;  // "<group>|<command>"
    std::optional<std::size_t> matched_entries;
    bool lock_free_while_running = false;
};

Observed observed;
const shell::LockedAccessRules* rules_in_use = nullptr;

// True when another thread can take the rules' lock now; gives up after a while, so a held
// lock fails the test instead of hanging it. The reader is detached: a future of std::async
// would wait for it on destruction, that is for the lock this thread holds.
bool lock_is_free() {
    auto taken = std::make_shared<std::promise<void>>();
    std::future<void> done = taken->get_future();
    std::thread([taken, rules = rules_in_use] {
        rules->read([](const shell::AccessRules&) { return true; });
        taken->set_value();
    }).detach();
    return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

// Stands in for the program's handler: takes the two maintenance commands by exact name.
bool fake_handle(shell::CommandRequest&& request) {
    observed.handled_names.push_back(request.command_name);
    observed.lock_free_while_running = lock_is_free();
    if (request.command_name != "optimize_ram" && request.command_name != "clean_junk_files") {
        shell::release_request(std::move(request));
        return false;
    }
    observed.matched_entries =
        request.matched_entries ? std::optional(request.matched_entries->size()) : std::nullopt;
    shell::reply_with_text(std::move(request.reply_channel),
                           shell::OutcomeSuccess{"ran " + request.command_name});
    return true;
}

bool fake_handle_by_value(const shell::CommandRequest& request) {
    shell::CommandRequest copy = request;
    return fake_handle(std::move(copy));
}

// Stands in for the backend's groups: takes every name but the app group's bundle_type.
class FakeBuiltins final : public shell::BuiltinCommands {
  public:
    bool run(std::string_view group, std::string_view command,
             shell::CommandRequest&& request) override {
        observed.builtin_calls.push_back(std::string(group) + "|" + std::string(command));
        observed.lock_free_while_running = lock_is_free();
        observed.matched_entries =
            request.matched_entries ? std::optional(request.matched_entries->size()) : std::nullopt;
        if (group == "app" && command == "bundle_type") {
            shell::release_request(std::move(request));
            return false;
        }
        shell::reply_with_text(std::move(request.reply_channel), shell::OutcomeSuccess{"done"});
        return true;
    }
};

enum class From { local, remote };

struct DispatchCase {
    const char* title;
    const char* command;
    const char* window_label;
    From from;
    const char* key;
    bool has_app_rules;
    shell::DispatchOutcome outcome;
    const char* answer;  // the JSON the page's call settles with; nullptr for no answer at all
    const char* ran;     // the command handler's or the group's call; nullptr when none ran
    std::optional<std::size_t> matched;
};

using O = shell::DispatchOutcome;
constexpr std::optional<std::size_t> none = std::nullopt;

const DispatchCase dispatch_cases[] = {
    {"maintenance command without an entry", "optimize_ram", "main", From::local, launch_key, false,
     O::handled_by_app, R"("ran optimize_ram")", "optimize_ram", none},
    {"the other maintenance command", "clean_junk_files", "main", From::local, launch_key, false,
     O::handled_by_app, R"("ran clean_junk_files")", "clean_junk_files", none},
    {"another bare name goes to the handler and is declined", "Optimize_ram", "main", From::local,
     launch_key, false, O::refused_not_found, R"("Command Optimize_ram not found")", "Optimize_ram",
     none},
    {"an empty name is declined", "", "main", From::local, launch_key, false, O::refused_not_found,
     R"("Command  not found")", "", none},
    {"an allowed query from main", "plugin:window|title", "main", From::local, launch_key, false,
     O::handled_by_builtin, R"("done")", "window|title", 1},
    {"the query from Main", "plugin:window|title", "Main", From::local, launch_key, false,
     O::refused_not_allowed, R"("Command plugin:window|title not allowed by ACL")", nullptr, none},
    {"the query from main2", "plugin:window|title", "main2", From::local, launch_key, false,
     O::refused_not_allowed, R"("Command plugin:window|title not allowed by ACL")", nullptr, none},
    {"the query from an empty label", "plugin:window|title", "", From::local, launch_key, false,
     O::refused_not_allowed, R"("Command plugin:window|title not allowed by ACL")", nullptr, none},
    {"closing a window", "plugin:window|close", "main", From::local, launch_key, false,
     O::refused_not_allowed, R"("Command plugin:window|close not allowed by ACL")", nullptr, none},
    {"hiding a window", "plugin:window|hide", "main", From::local, launch_key, false,
     O::refused_not_allowed, R"("Command plugin:window|hide not allowed by ACL")", nullptr, none},
    {"creating a window", "plugin:window|create", "main", From::local, launch_key, false,
     O::refused_not_allowed, R"("Command plugin:window|create not allowed by ACL")", nullptr, none},
    {"creating a web-view window", "plugin:webview|create_webview_window", "main", From::local,
     launch_key, false, O::refused_not_allowed,
     R"("Command plugin:webview|create_webview_window not allowed by ACL")", nullptr, none},
    {"an unknown group", "plugin:nosuch|name", "main", From::local, launch_key, false,
     O::refused_not_allowed, R"("Command plugin:nosuch|name not allowed by ACL")", nullptr, none},
    {"the prefix without a bar", "plugin:window", "main", From::local, launch_key, false,
     O::refused_not_allowed, R"("Command plugin:window not allowed by ACL")", nullptr, none},
    {"the logging bridge", "plugin:log|log", "main", From::local, launch_key, false,
     O::refused_not_allowed, R"("Command plugin:log|log not allowed by ACL")", nullptr, none},
    {"a group that does not take an allowed name", "plugin:app|bundle_type", "main", From::local,
     launch_key, false, O::refused_not_found, R"("Command bundle_type not found")",
     "app|bundle_type", 1},
    {"a remote page, even for optimize_ram", "optimize_ram", "main", From::remote, launch_key,
     false, O::refused_not_allowed, R"("Command optimize_ram not allowed by ACL")", nullptr, none},
    {"a remote page asking an allowed query", "plugin:window|title", "main", From::remote,
     launch_key, false, O::refused_not_allowed,
     R"("Command plugin:window|title not allowed by ACL")", nullptr, none},
    {"the channel-data fetch needs no entry", "plugin:channel|fetch_data", "main", From::local,
     launch_key, false, O::handled_by_builtin, R"("done")", "channel|fetch_data", none},
    {"the channel-data fetch from a remote page", "plugin:channel|fetch_data", "other",
     From::remote, launch_key, false, O::handled_by_builtin, R"("done")", "channel|fetch_data",
     none},
    {"a key differing in one byte", "optimize_ram", "main", From::local, "3f9a1c-launch-kez", false,
     O::dropped_wrong_key, nullptr, nullptr, none},
    {"a key one byte short", "optimize_ram", "main", From::local, "3f9a1c-launch-ke", false,
     O::dropped_wrong_key, nullptr, nullptr, none},
    {"no key", "plugin:window|title", "main", From::local, "", false, O::dropped_wrong_key, nullptr,
     nullptr, none},
    {"application rules refuse optimize_ram", "optimize_ram", "main", From::local, launch_key, true,
     O::refused_not_allowed, R"("Command optimize_ram not allowed by ACL")", nullptr, none},
    {"application rules refuse clean_junk_files", "clean_junk_files", "main", From::local,
     launch_key, true, O::refused_not_allowed, R"("Command clean_junk_files not allowed by ACL")",
     nullptr, none},
};

shell::AccessRules built_rules(bool has_app_rules) {
    shell::AccessRules rules = native::build_app_context({}).access_rules;
    rules.has_app_rules = has_app_rules;
    return rules;
}

TEST(BridgeDispatch, DecidesEachRequestAsTheRulesSay) {
    const shell::LockedAccessRules plain(built_rules(false));
    const shell::LockedAccessRules with_app_rules(built_rules(true));
    const shell::CommandHandler handler{&fake_handle, &fake_handle_by_value};
    FakeBuiltins builtins;

    for (const auto& c : dispatch_cases) {
        SCOPED_TRACE(c.title);
        observed = {};
        const shell::LockedAccessRules& rules = c.has_app_rules ? with_app_rules : plain;
        rules_in_use = &rules;
        const shell::BridgeState state{launch_key, rules, handler, builtins};

        auto delivery = std::make_shared<Delivery>();
        shell::BridgeRequest request;
        request.command_name = c.command;
        request.bridge_key = c.key;
        request.source_webview.window_label = c.window_label;
        request.source_webview.webview_label = c.window_label;
        request.origin = c.from == From::local
                             ? shell::RequestOrigin(shell::LocalOrigin{})
                             : shell::RequestOrigin(shell::RemoteOrigin{"https://example.com/"});
        request.reply_channel.command_name = c.command;
        request.reply_channel.responder = std::make_shared<shell::Responder>(
            [delivery](shell::ReplyKind kind, const std::string& json) {
                delivery->count++;
                delivery->kind = kind;
                delivery->json = json;
            });

        EXPECT_EQ(shell::dispatch_bridge_request(state, std::move(request)), c.outcome);

        if (c.answer == nullptr) {
            EXPECT_EQ(delivery->count, 0);
        } else {
            EXPECT_EQ(delivery->count, 1);
            EXPECT_EQ(delivery->json, c.answer);
            const bool resolves =
                c.outcome == O::handled_by_app || c.outcome == O::handled_by_builtin;
            EXPECT_EQ(delivery->kind,
                      resolves ? shell::ReplyKind::resolve : shell::ReplyKind::reject);
        }

        std::vector<std::string> ran = observed.handled_names;
        ran.insert(ran.end(), observed.builtin_calls.begin(), observed.builtin_calls.end());
        if (c.ran == nullptr) {
            EXPECT_TRUE(ran.empty());
        } else {
            EXPECT_EQ(ran, std::vector<std::string>{c.ran});
            EXPECT_TRUE(observed.lock_free_while_running);
        }
        if (c.outcome == O::handled_by_app || c.outcome == O::handled_by_builtin) {
            EXPECT_EQ(observed.matched_entries, c.matched);
        }
    }
    rules_in_use = nullptr;
}

// One launch's bridge over the plain rules, as a page at the page server's address reaches it.
// The rules stay in use for as long as it lives, even when an assertion ends a test early.
struct MessageBridge {
    MessageBridge() { rules_in_use = &rules; }
    ~MessageBridge() { rules_in_use = nullptr; }
    MessageBridge(const MessageBridge&) = delete;
    MessageBridge& operator=(const MessageBridge&) = delete;

    const shell::LockedAccessRules rules{built_rules(false)};
    const shell::CommandHandler handler{&fake_handle, &fake_handle_by_value};
    FakeBuiltins builtins;
    const shell::BridgeState state{launch_key, rules, handler, builtins};
    const shell::LocalOriginRules local = [] {
        shell::LocalOriginRules own;
        own.page_host = "quorvane.localhost";
        return own;
    }();
    const shell::WebViewHandle main{"main", "main", nullptr};
};

// A parsed message becomes the request of the page at the sender's address, and its answer
// goes back once with the two ids the message came with.
TEST(BridgeDispatch, AnswersAMessageWithItsOwnIdsAsItsPageIsTrusted) {
    MessageBridge bridge;

    struct MessageCase {
        const char* page;
        shell::DispatchOutcome outcome;
        shell::ReplyKind kind;
        const char* answer;
    };
    const MessageCase cases[] = {
        {"http://quorvane.localhost/index.html", O::handled_by_app, shell::ReplyKind::resolve,
         R"("ran optimize_ram")"},
        {"https://example.com/", O::refused_not_allowed, shell::ReplyKind::reject,
         R"("Command optimize_ram not allowed by ACL")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        observed = {};
        shell::BridgeMessage message;
        message.command = "optimize_ram";
        message.callback_id = 4026531841u;
        message.error_id = 7;
        message.key = launch_key;
        std::vector<std::string> answers;
        EXPECT_EQ(
            shell::dispatch_bridge_message(bridge.state, std::move(message),
                                           shell::MessageSender{c.page, bridge.main}, bridge.local,
                                           [&](std::uint32_t callback_id, std::uint32_t error_id,
                                               shell::ReplyKind kind, const std::string& json) {
                                               EXPECT_EQ(callback_id, 4026531841u);
                                               EXPECT_EQ(error_id, 7u);
                                               EXPECT_EQ(kind, c.kind);
                                               answers.push_back(json);
                                           }),
            c.outcome);
        EXPECT_EQ(answers, std::vector<std::string>{c.answer});
    }
}

// A message that parsed as far as its key and both ids is answered once with a refusal when
// the key is the launch's, and nothing runs; with another key it stays unanswered.
TEST(BridgeDispatch, RefusesAMalformedCallOnlyWithTheLaunchsKey) {
    MessageBridge bridge;

    struct MalformedCase {
        const char* title;
        std::string text;
        shell::DispatchOutcome outcome;
        const char* answer;  // nullptr for no answer at all
    };
    const std::string ids = R"("callback":4026531841,"error":7,)";
    const std::string key = std::string(R"("key":")") + launch_key + R"(")";
    const MalformedCase cases[] = {
        {"arguments that are null", R"({"cmd":"optimize_ram",)" + ids + key + R"(,"payload":null})",
         O::refused_malformed, R"("message arguments are not an object")"},
        {"arguments that are an array",
         R"({"cmd":"optimize_ram",)" + ids + key + R"(,"payload":[1]})", O::refused_malformed,
         R"("message arguments are not an object")"},
        {"a command name that is a number", R"({"cmd":5,)" + ids + key + "}", O::refused_malformed,
         R"("message has no command name")"},
        {"no command name", "{" + ids + key + "}", O::refused_malformed,
         R"("message has no command name")"},
        {"a wrong key",
         R"({"cmd":"optimize_ram",)" + ids + R"("key":"3f9a1c-launch-kez","payload":null})",
         O::dropped_wrong_key, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        observed = {};
        auto parsed = shell::parse_bridge_message(c.text);
        ASSERT_TRUE(parsed.ok()) << parsed.error().reason;
        std::vector<std::string> answers;
        EXPECT_EQ(shell::dispatch_bridge_message(
                      bridge.state, std::move(parsed.value()),
                      shell::MessageSender{"http://quorvane.localhost/index.html", bridge.main},
                      bridge.local,
                      [&](std::uint32_t callback_id, std::uint32_t error_id, shell::ReplyKind kind,
                          const std::string& json) {
                          EXPECT_EQ(callback_id, 4026531841u);
                          EXPECT_EQ(error_id, 7u);
                          EXPECT_EQ(kind, shell::ReplyKind::reject);
                          answers.push_back(json);
                      }),
                  c.outcome);
        EXPECT_EQ(answers, c.answer == nullptr ? std::vector<std::string>{}
                                               : std::vector<std::string>{c.answer});
        EXPECT_TRUE(observed.handled_names.empty());
        EXPECT_TRUE(observed.builtin_calls.empty());
    }
}

}  // namespace
