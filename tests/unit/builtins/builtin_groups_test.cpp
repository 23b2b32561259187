#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "builtin_groups.hpp"
#include "fake_platform.hpp"

namespace {

using nlohmann::json;

struct Groups {
    FakePlatform platform;
    shell::BuiltinGroups groups{shell::AppFacts{"quorvane", "0.1.0", "com.brenvik.quorvane"},
                                platform};
    std::shared_ptr<FakePage> page = std::make_shared<FakePage>(FakePage{"main"});

    // Runs the command and gives whether the group took it, with what was answered.
    std::pair<bool, Answer> run(std::string_view group, std::string_view command,
                                json arguments = json::object()) {
        auto answer = std::make_shared<Answer>();
        const bool taken = groups.run(
            group, command, page_request(std::string(command), std::move(arguments), page, answer));
        return {taken, *answer};
    }
};

struct Case {
    const char* group;
    const char* command;
    json arguments;
    json expected;
};

void expect_resolved(Groups& groups, const Case& c) {
    auto [taken, answer] = groups.run(c.group, c.command, c.arguments);
    EXPECT_TRUE(taken) << c.group << "|" << c.command;
    EXPECT_EQ(answer.count, 1) << c.command;
    EXPECT_EQ(answer.kind, shell::ReplyKind::resolve) << c.command;
    EXPECT_EQ(answer.value, c.expected) << c.group << "|" << c.command << " " << c.arguments;
}

TEST(BuiltinPath, EachCommandWorksOnThePathTextAlone) {
    Groups groups;
    const Case cases[] = {
        {"path", "basename", {{"path", "/var/tmp/report.txt"}}, "report.txt"},
        {"path", "basename", {{"path", "/var/tmp/"}}, ""},
        {"path", "dirname", {{"path", "/var/tmp/report.txt"}}, "/var/tmp"},
        {"path", "dirname", {{"path", "report.txt"}}, ""},
        {"path", "extname", {{"path", "archive.tar.gz"}}, "gz"},
        {"path", "extname", {{"path", "Makefile"}}, ""},
        {"path", "extname", {{"path", ".profile"}}, ""},
        {"path", "is_absolute", {{"path", "/etc"}}, true},
        {"path", "is_absolute", {{"path", "etc"}}, false},
        {"path", "is_absolute", json::object(), false},
        {"path", "normalize", {{"path", "a/./b/../c//d"}}, "a/c/d"},
        {"path", "join", {{"paths", {"a", "b/../c", "d.txt"}}}, "a/c/d.txt"},
        {"path", "join", {{"paths", {"a", 7, "b"}}}, "a/b"},
        {"path", "join", {{"paths", {"a", "/abs"}}}, "/abs"},
        {"path", "join", {{"paths", "a"}}, ""},
    };
    for (const Case& c : cases) {
        expect_resolved(groups, c);
    }
}

TEST(BuiltinApp, TheQueriesAnswerFromTheApplicationsFacts) {
    Groups groups;
    const Case cases[] = {
        {"app", "name", json::object(), "quorvane"},
        {"app", "version", json::object(), "0.1.0"},
        {"app", "identifier", json::object(), "com.brenvik.quorvane"},
        {"app", "shell_version", json::object(), "0.1.0"},
        {"app", "bundle_type", json::object(), nullptr},
        {"app", "supports_multiple_windows", json::object(), true},
    };
    for (const Case& c : cases) {
        expect_resolved(groups, c);
    }
}

TEST(BuiltinGroups, ANameNoGroupCarriesOutIsDeclinedUnanswered) {
    Groups groups;
    groups.platform.windows = {{"main", shell::WindowFacts{}}};
    const std::pair<const char*, const char*> declined[] = {
        {"app", "app_show"},     {"app", "Name"},          {"path", "resolve_directory"},
        {"path", "resolve"},     {"window", "set_title"},  {"window", "close"},
        {"webview", "set_zoom"}, {"event", "listen_once"}, {"tray", "new"},
        {"menu", "new"},         {"window", ""},           {"", "name"},
    };
    for (const auto& [group, command] : declined) {
        auto [taken, answer] = groups.run(group, command);
        EXPECT_FALSE(taken) << group << "|" << command;
        EXPECT_EQ(answer.count, 0) << group << "|" << command;
    }
}

TEST(BuiltinWindow, TheListsNameEveryWindowInOrder) {
    Groups groups;
    groups.platform.windows = {{"main", {}}, {"about", {}}};
    expect_resolved(groups, {"window", "get_all_windows", json::object(), {"main", "about"}});
    expect_resolved(groups, {"webview", "get_all_webviews", json::object(), {"main", "about"}});
}

TEST(BuiltinWindow, EachQueryAnswersItsOwnFact) {
    shell::WindowFacts facts;
    facts.title = "Quorvane — পরিষ্কার";
    facts.visible = true;
    facts.resizable = true;
    facts.minimizable = true;
    facts.enabled = true;
    facts.maximized = true;
    facts.scale_factor = 2.0;
    facts.inner_size = {800, 600};
    facts.outer_size = {810, 640};
    facts.webview_size = {798, 598};
    facts.inner_position = {12, 34};
    facts.outer_position = {10, 4};
    facts.webview_position = {1, 2};
    Groups groups;
    groups.platform.windows = {{"main", facts}};
    const json no_label = json::object();
    const Case cases[] = {
        {"window", "title", no_label, "Quorvane — পরিষ্কার"},
        {"window", "is_visible", no_label, true},
        {"window", "is_focused", no_label, false},
        {"window", "is_decorated", no_label, false},
        {"window", "is_resizable", no_label, true},
        {"window", "is_closable", no_label, false},
        {"window", "is_maximizable", no_label, false},
        {"window", "is_minimizable", no_label, true},
        {"window", "is_enabled", no_label, true},
        {"window", "is_maximized", no_label, true},
        {"window", "is_minimized", no_label, false},
        {"window", "is_fullscreen", no_label, false},
        {"window", "is_always_on_top", no_label, false},
        {"window", "scale_factor", no_label, 2.0},
        {"window", "inner_size", no_label, {{"width", 800}, {"height", 600}}},
        {"window", "outer_size", no_label, {{"width", 810}, {"height", 640}}},
        {"window", "inner_position", no_label, {{"x", 12}, {"y", 34}}},
        {"window", "outer_position", no_label, {{"x", 10}, {"y", 4}}},
        {"webview", "webview_size", no_label, {{"width", 798}, {"height", 598}}},
        {"webview", "webview_position", no_label, {{"x", 1}, {"y", 2}}},
    };
    for (const Case& c : cases) {
        expect_resolved(groups, c);
    }
}

TEST(BuiltinWindow, ALabelChoosesTheWindowAndAnUnknownOneIsRefused) {
    shell::WindowFacts about;
    about.title = "About";
    Groups groups;
    groups.platform.windows = {{"main", {}}, {"about", about}};
    expect_resolved(groups, {"window", "title", {{"label", "about"}}, "About"});
    expect_resolved(groups, {"window", "title", {{"label", ""}}, ""});

    for (const json& arguments : {json{{"label", "Main"}}, json{{"label", "missing"}}}) {
        auto [taken, answer] = groups.run("window", "title", arguments);
        EXPECT_TRUE(taken);
        EXPECT_EQ(answer.count, 1);
        EXPECT_EQ(answer.kind, shell::ReplyKind::reject);
        EXPECT_EQ(answer.value, "window not found") << arguments;
    }
}

TEST(BuiltinWindow, AnUnknownQueryIsDeclinedEvenForAMissingWindow) {
    Groups groups;
    auto [taken, answer] = groups.run("window", "set_title", {{"label", "missing"}});
    EXPECT_FALSE(taken);
    EXPECT_EQ(answer.count, 0);
}

}  // namespace
