#include <gtest/gtest.h>

#include "shell/access_rules.hpp"

namespace {

shell::AllowedCommand entry_for(const char* window) {
    shell::AllowedCommand entry;
    entry.window_patterns.push_back(shell::compile_window_pattern(window).value());
    return entry;
}

TEST(AccessRules, AKeyInsertedTwiceKeepsTheLaterList) {
    shell::CommandGrants grants;
    std::vector<shell::AllowedCommand> first;
    first.push_back(entry_for("first"));
    first.push_back(entry_for("other"));
    shell::insert_grants(grants, "plugin:app|name", std::move(first));
    std::vector<shell::AllowedCommand> later;
    later.push_back(entry_for("later"));
    shell::insert_grants(grants, "plugin:app|name", std::move(later));

    ASSERT_EQ(grants.size(), 1u);
    const auto& list = grants.at("plugin:app|name");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().window_patterns.front().text(), "later");
}

TEST(AccessRules, TheDenyListTakesPrecedence) {
    shell::ResolvedRules resolved;
    std::vector<shell::AllowedCommand> allowed;
    allowed.push_back(entry_for("main"));
    shell::insert_grants(resolved.allow_list, "plugin:window|title", std::move(allowed));
    std::vector<shell::AllowedCommand> denied;
    denied.push_back(entry_for("main"));
    shell::insert_grants(resolved.deny_list, "plugin:window|title", std::move(denied));
    const shell::AccessRules rules = shell::make_access_rules({}, std::move(resolved));

    EXPECT_FALSE(shell::find_allowed_entries(rules, "plugin:window|title", "main", "main",
                                             shell::LocalOrigin{}));
}

TEST(AccessRules, RemoteEntriesServeOnlyMatchingPages) {
    shell::AllowedCommand entry = entry_for("main");
    entry.content_origin =
        shell::RemoteContent{shell::compile_window_pattern("https://example.com/*").value()};
    shell::ResolvedRules resolved;
    std::vector<shell::AllowedCommand> list;
    list.push_back(std::move(entry));
    shell::insert_grants(resolved.allow_list, "plugin:app|name", std::move(list));
    const shell::AccessRules rules = shell::make_access_rules({}, std::move(resolved));

    const auto find = [&](const shell::RequestOrigin& origin) {
        return shell::find_allowed_entries(rules, "plugin:app|name", "main", "main", origin);
    };
    EXPECT_TRUE(find(shell::RemoteOrigin{"https://example.com/page"}));
    EXPECT_FALSE(find(shell::RemoteOrigin{"https://evil.example/page"}));
    EXPECT_FALSE(find(shell::LocalOrigin{}));
}

}  // namespace
