#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/json_value.hpp"

namespace shell {

// One permission of a built-in command group: the commands it allows and denies.
struct CommandPermission {
    std::optional<std::uint64_t> version;
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> commands_allowed;
    std::vector<std::string> commands_denied;
    std::optional<std::vector<JsonValue>> scope_allowed;
    std::optional<std::vector<JsonValue>> scope_denied;
    std::optional<std::vector<std::uint8_t>> platforms;
};

// A named list of permissions: identifiers of the same manifest, or "<group key>:<set>".
struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;
};

// The permissions of one group of the shell's built-in commands.
struct PermissionManifest {
    std::optional<PermissionSet> default_set;
    std::map<std::string, CommandPermission> permissions;
    std::map<std::string, PermissionSet> named_sets;
    std::optional<JsonValue> scope_schema;
};

// Group key to manifest, ordered byte by byte.
using ManifestMap = std::map<std::string, PermissionManifest>;

}  // namespace shell
