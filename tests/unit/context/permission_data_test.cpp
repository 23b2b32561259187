/*
 * Checks the access rules that build_app_context compiles: eleven permission manifests, their
 * allow/deny permission pairs and default sets, and the allow list granting commands to the main
 * window. rules() builds one context on first use and keeps it in a function-local static that
 * every test shares. command_key rebuilds the allow list's "plugin:<group>|<command>" key from a
 * manifest key, so tests can cross-check manifests against grants. The counts are tied together:
 * 164 commands give 328 permissions, and the nine core groups' default sets grant 92 commands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "context/build_app_context.hpp"

namespace {

const shell::AccessRules& rules() {
    // Built on the first call only. The asset table is empty because these tests read only
    // access_rules.
    static const shell::AppContext context = native::build_app_context({});
    return context.access_rules;
}

// The group's bridge name: "core:<group>" files it, "plugin:<group>|..." calls it.
std::string group_of(const std::string& manifest_key) {
    // Cuts at the first colon: "core:window" gives "window", while "log" and "core", having no
    // colon, are returned whole.
    const auto colon = manifest_key.find(':');
    return colon == std::string::npos ? manifest_key : manifest_key.substr(colon + 1);
}

// For example, ("core:window", "close") gives "plugin:window|close".
std::string command_key(const std::string& manifest_key, const std::string& command) {
    return "plugin:" + group_of(manifest_key) + "|" + command;
}

// commands is the manifest's command count, default_members the size of its default set, and
// granted_in_allow_list how many of its commands appear in the allow list.
struct ManifestShape {
    const char* key;
    std::size_t commands;
    std::size_t default_members;
    std::size_t granted_in_allow_list;
};

// In key order: the aggregate, the nine groups, the logging bridge.
constexpr ManifestShape shapes[] = {
    {"core", 0, 9, 0},           {"core:app", 15, 8, 8},    {"core:event", 4, 4, 4},
    {"core:image", 5, 5, 5},     {"core:menu", 22, 22, 22}, {"core:path", 8, 8, 8},
    {"core:resources", 1, 1, 1}, {"core:tray", 12, 12, 12}, {"core:webview", 18, 4, 4},
    {"core:window", 78, 28, 28}, {"log", 1, 1, 0},
};

// The map iterator advances in step with shapes, so shapes must follow the map's key order. "core"
// sorts first as a prefix of the rest, and "log" sorts last.
TEST(PermissionManifests, ElevenManifestsWithTheirCounts) {
    const auto& manifests = rules().manifests;
    ASSERT_EQ(manifests.size(), 11u);
    auto it = manifests.begin();
    std::size_t permissions = 0;
    std::size_t members = 0;
    for (const auto& shape : shapes) {
        ASSERT_EQ(it->first, shape.key);
        const shell::PermissionManifest& manifest = it->second;
        // Each command yields exactly two permissions, one allowing and one denying.
        EXPECT_EQ(manifest.permissions.size(), 2 * shape.commands) << shape.key;
        ASSERT_TRUE(manifest.default_set.has_value()) << shape.key;
        EXPECT_EQ(manifest.default_set->members.size(), shape.default_members) << shape.key;
        EXPECT_TRUE(manifest.named_sets.empty());
        EXPECT_FALSE(manifest.scope_schema.has_value());
        permissions += manifest.permissions.size();
        members += manifest.default_set->members.size();

        std::size_t granted = 0;
        for (const auto& [identifier, permission] : manifest.permissions) {
            for (const auto& command : permission.commands_allowed) {
                // Adds the bool as 0 or 1. Denying permissions have empty commands_allowed, so
                // only allowed commands are counted. log counts 0 even though its default set has
                // a member.
                granted += rules().allow_list.contains(command_key(shape.key, command));
            }
        }
        EXPECT_EQ(granted, shape.granted_in_allow_list) << shape.key;
        ++it;
    }
    // 164 commands × 2 = 328 permissions. The default sets hold 9 + 8 + 4 + 5 + 22 + 8 + 1 + 12 +
    // 4 + 28 + 1 = 102 members.
    EXPECT_EQ(permissions, 328u);
    EXPECT_EQ(members, 102u);
}

TEST(PermissionManifests, EveryPermissionFollowsThePairRule) {
    std::size_t commands = 0;
    for (const auto& [key, manifest] : rules().manifests) {
        std::set<std::string> allowed;
        std::set<std::string> denied;
        for (const auto& [identifier, permission] : manifest.permissions) {
            EXPECT_EQ(permission.identifier, identifier);
            EXPECT_FALSE(permission.version.has_value());
            EXPECT_FALSE(permission.description.has_value());
            EXPECT_FALSE(permission.scope_allowed.has_value());
            EXPECT_FALSE(permission.scope_denied.has_value());
            EXPECT_FALSE(permission.platforms.has_value());
            // A permission with no denied commands is taken as allowing; any other must deny
            // exactly one command and allow none.
            const bool allows = permission.commands_denied.empty();
            const auto& list = allows ? permission.commands_allowed : permission.commands_denied;
            ASSERT_EQ(list.size(), 1u) << identifier;
            EXPECT_TRUE(allows ? true : permission.commands_allowed.empty()) << identifier;
            std::string hyphenated = list.front();
            std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
            // For example, command "set_icon" must be named "allow-set-icon" or "deny-set-icon".
            EXPECT_EQ(identifier, (allows ? "allow-" : "deny-") + hyphenated);
            (allows ? allowed : denied).insert(list.front());
        }
        // Equal sets mean every command has both its allowing and its denying permission.
        EXPECT_EQ(allowed, denied) << key;
        commands += allowed.size();
        // In identifier order every allowing permission comes before every denying one.
        bool seen_deny = false;
        for (const auto& [identifier, permission] : manifest.permissions) {
            // "allow-" sorts before "deny-", so in map order an allowing identifier appearing
            // after any denying one breaks the expected ordering.
            seen_deny = seen_deny || identifier.starts_with("deny-");
            EXPECT_FALSE(seen_deny && identifier.starts_with("allow-")) << identifier;
        }
    }
    EXPECT_EQ(commands, 164u);
}

TEST(PermissionManifests, DefaultSetsHoldNoDenyingPermission) {
    for (const auto& [key, manifest] : rules().manifests) {
        EXPECT_EQ(manifest.default_set->identifier, "default");
        EXPECT_EQ(manifest.default_set->description, "");
        for (const auto& member : manifest.default_set->members) {
            EXPECT_FALSE(member.starts_with("deny-")) << key << " " << member;
            // The aggregate's members name other manifests' sets and not its own permissions, so
            // it is exempt from the membership check.
            if (key != "core") {
                EXPECT_TRUE(manifest.permissions.contains(member)) << key << " " << member;
            }
        }
    }
    const auto& aggregate = rules().manifests.at("core");
    EXPECT_TRUE(aggregate.permissions.empty());
    // This is declaration order, not sorted order, and the vector comparison enforces it.
    const std::vector<std::string> order = {
        "core:path:default",      "core:event:default", "core:window:default",
        "core:webview:default",   "core:app:default",   "core:image:default",
        "core:resources:default", "core:menu:default",  "core:tray:default"};
    EXPECT_EQ(aggregate.default_set->members, order);
    EXPECT_TRUE(rules().deny_list.empty());
}

TEST(AllowList, NinetyTwoLocalGrantsForTheMainWindow) {
    const auto& allow = rules().allow_list;
    ASSERT_EQ(allow.size(), 92u);
    std::map<std::string, std::size_t> per_group;
    std::size_t shortest = 1000;
    std::size_t longest = 0;
    for (const auto& [key, list] : allow) {
        ASSERT_TRUE(key.starts_with("plugin:")) << key;
        // substr(7, …) skips the seven characters of "plugin:" and stops at '|'. Because per_group
        // is a map, the counts come out in group-name order, from app through window.
        per_group[key.substr(7, key.find('|') - 7)]++;
        shortest = std::min(shortest, key.size());
        longest = std::max(longest, key.size());
        ASSERT_EQ(list.size(), 1u) << key;
        const shell::AllowedCommand& entry = list.front();
        EXPECT_TRUE(std::holds_alternative<shell::LocalContent>(entry.content_origin));
        ASSERT_EQ(entry.window_patterns.size(), 1u);
        EXPECT_EQ(entry.window_patterns.front().text(), "main");
        EXPECT_TRUE(entry.webview_patterns.empty());
        EXPECT_FALSE(entry.scope_id.has_value());
    }
    EXPECT_EQ(shortest, 15u);
    EXPECT_EQ(longest, 41u);
    std::vector<std::size_t> counts;
    for (const auto& [group, count] : per_group) {
        counts.push_back(count);
    }
    // These match the granted_in_allow_list column of shapes for the nine core groups, which
    // together make 92.
    EXPECT_EQ(counts, (std::vector<std::size_t>{8, 4, 5, 22, 8, 1, 12, 4, 28}));
    EXPECT_TRUE(rules().command_scopes.empty());
    EXPECT_TRUE(rules().global_scopes.empty());
    EXPECT_FALSE(rules().has_app_rules);
}

// Rebuilds the grants from the aggregate's default set. Set equality then proves the allow list
// has nothing extra and nothing missing.
TEST(AllowList, IsExactlyWhatTheAggregateDefaultSetGrants) {
    std::set<std::string> granted;
    for (const auto& reference : rules().manifests.at("core").default_set->members) {
        // rfind cuts at the last colon: "core:path:default" gives manifest key "core:path".
        const std::string key = reference.substr(0, reference.rfind(':'));
        const auto& manifest = rules().manifests.at(key);
        for (const auto& member : manifest.default_set->members) {
            for (const auto& command : manifest.permissions.at(member).commands_allowed) {
                granted.insert(command_key(key, command));
            }
        }
    }
    std::set<std::string> keys;
    for (const auto& [key, list] : rules().allow_list) {
        keys.insert(key);
    }
    EXPECT_EQ(keys, granted);
}

// log's default set grants one command, but the aggregate never names log's set, so no allow-list
// entry may carry the "plugin:log|" prefix.
TEST(AllowList, TheLoggingBridgeIsGrantedToNobody) {
    const auto& log = rules().manifests.at("log");
    ASSERT_EQ(log.default_set->members.size(), 1u);
    const auto& command = log.permissions.at(log.default_set->members.front()).commands_allowed;
    ASSERT_EQ(command.size(), 1u);
    EXPECT_FALSE(rules().allow_list.contains(command_key("log", command.front())));
    for (const auto& [key, list] : rules().allow_list) {
        EXPECT_FALSE(key.starts_with("plugin:log|")) << key;
    }
}

// There are 164 commands but only 156 distinct names, so some names belong to more than one group.
// Each group must still keep its own allow and deny permissions for them.
TEST(PermissionManifests, SharedNamesKeepSeparatePermissions) {
    std::map<std::string, std::set<std::string>> groups_of_name;
    std::size_t commands = 0;
    for (const auto& [key, manifest] : rules().manifests) {
        for (const auto& [identifier, permission] : manifest.permissions) {
            for (const auto& command : permission.commands_allowed) {
                groups_of_name[command].insert(key);
                ++commands;
            }
        }
    }
    EXPECT_EQ(commands, 164u);
    EXPECT_EQ(groups_of_name.size(), 156u);
    std::set<std::string> shared;
    for (const auto& [name, groups] : groups_of_name) {
        if (groups.size() > 1) {
            shared.insert(name);
            for (const auto& key : groups) {
                std::string hyphenated = name;
                std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
                const auto& permissions = rules().manifests.at(key).permissions;
                EXPECT_TRUE(permissions.contains("allow-" + hyphenated)) << key << " " << name;
                EXPECT_TRUE(permissions.contains("deny-" + hyphenated)) << key << " " << name;
            }
        }
    }
    EXPECT_EQ(shared.size(), 6u);

    // One name, granted in one group and refused in another.
    const std::pair<const char*, bool> grants[] = {
        {"plugin:resources|close", true},     {"plugin:window|close", false},
        {"plugin:menu|set_icon", true},       {"plugin:tray|set_icon", true},
        {"plugin:window|set_icon", false},    {"plugin:tray|set_title", true},
        {"plugin:window|set_title", false},   {"plugin:menu|set_enabled", true},
        {"plugin:window|set_enabled", false}, {"plugin:menu|is_enabled", true},
        {"plugin:window|is_enabled", true},
    };
    // Whether a name is granted depends on its group's default set, independently for each group
    // sharing that name.
    for (const auto& [key, granted] : grants) {
        EXPECT_EQ(rules().allow_list.contains(key), granted) << key;
    }
}

TEST(PermissionManifests, TheMaintenanceCommandsAppearNowhere) {
    for (const auto& [key, manifest] : rules().manifests) {
        for (const auto& [identifier, permission] : manifest.permissions) {
            // Compared against one-element vectors; under the pair rule every permission lists
            // exactly one command, so this covers every permission.
            for (const auto& name : {"optimize_ram", "clean_junk_files"}) {
                EXPECT_NE(permission.commands_allowed, std::vector<std::string>{name});
                EXPECT_NE(permission.commands_denied, std::vector<std::string>{name});
            }
        }
    }
    EXPECT_FALSE(rules().allow_list.contains("optimize_ram"));
    EXPECT_FALSE(rules().allow_list.contains("clean_junk_files"));
}

}  // namespace
