#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace context_gen {

// One permission by the pair rule: "allow-<command>" or "deny-<command>", underscores as
// hyphens.
struct PairPermission {
    std::string identifier;
    std::string command;
    bool allows = true;
};

// One built-in command group's definition (or the aggregate, which has no commands), with the
// permissions the pair rule derives from it.
struct GroupManifest {
    std::filesystem::path file;
    std::string key;
    std::optional<std::string> group;  // the name in "plugin:<group>|<command>"
    std::vector<std::string> commands;
    std::vector<std::string> default_members;
    std::map<std::string, PairPermission> permissions;
};

// Key to manifest, in byte order.
using ManifestSet = std::map<std::string, GroupManifest>;

// Reads and checks every group file; refuses a broken or inconsistent definition.
ManifestSet read_permission_groups(const std::vector<std::filesystem::path>& files);

// Whether a command name is lower-case words joined by underscores.
bool is_command_name(const std::string& name);

// A set reference "<manifest key>:<set or permission>", split at its last colon.
struct SetReference {
    std::string manifest;
    std::string name;
};
std::optional<SetReference> split_reference(const std::string& member);

}  // namespace context_gen
