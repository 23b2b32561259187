/*
 * Reads command-group manifests from JSON files, checks each one alone, then checks them against
 * one another. read_group loads a file through the json_input helpers, derives an allow and a deny
 * permission for each command, and checks the local members of its default set. Members shaped
 * like "key:name" are skipped there; read_permission_groups checks them once every file is in the
 * ManifestSet, and then walks them with refuse_cycles. Each failure is reported through refuse
 * with the file, the entry and a reason.
 */
#include "permission_groups.hpp"

#include <algorithm>
#include <set>

#include "json_input.hpp"

namespace context_gen {

// Accepts names such as "open_file" or "v2"; rejects "", "_a", "a_", "a__b" (the second '_' meets
// previous '_') and any upper-case letter or other sign.
bool is_command_name(const std::string& name) {
    if (name.empty() || name.front() == '_' || name.back() == '_') {
        return false;
    }
    char previous = '\0';
    for (const char c : name) {
        const bool word_char = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!word_char && c != '_') {
            return false;
        }
        if (c == '_' && previous == '_') {
            return false;
        }
        previous = c;
    }
    // A leading digit is only caught after the loop, so "9a" passes every character test and fails
    // here.
    return !(name.front() >= '0' && name.front() <= '9');
}

// Splits at the last colon, so "a:b:c" gives manifest "a:b" and name "c"; "x:", ":x" or a string
// without a colon gives no reference and is treated as a plain member.
std::optional<SetReference> split_reference(const std::string& member) {
    const std::size_t colon = member.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == member.size()) {
        return std::nullopt;
    }
    return SetReference{member.substr(0, colon), member.substr(colon + 1)};
}

namespace {

// "open_file" becomes "open-file", the form used in permission identifiers.
std::string hyphenated(std::string name) {
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

// Only the members key, group, commands and default may appear; key, commands and default are
// required, and group is required once commands is non-empty.
GroupManifest read_group(const std::filesystem::path& path) {
    const JsonFile file = load_json_file(path);
    require_object(file, file.root, "(file)");
    refuse_unknown_members(file, file.root, "", {"key", "group", "commands", "default"});

    GroupManifest manifest;
    manifest.file = path;
    manifest.key = require_string(file, require_member(file, file.root, "(file)", "key"), "key");
    if (manifest.key.empty()) {
        refuse(path, "key", "must not be empty");
    }
    if (file.root.contains("group")) {
        manifest.group = require_string(file, file.root["group"], "group");
        if (!is_command_name(*manifest.group)) {
            refuse(path, "group",
                   "\"" + *manifest.group + "\" is not lower-case words joined by underscores");
        }
    }
    manifest.commands = require_string_list(
        file, require_member(file, file.root, "(file)", "commands"), "commands");
    if (!manifest.commands.empty() && !manifest.group) {
        refuse(path, "group", "a manifest with commands needs the group they are called under");
    }
    for (std::size_t i = 0; i < manifest.commands.size(); ++i) {
        const std::string& command = manifest.commands[i];
        const std::string entry = "commands[" + std::to_string(i) + "] \"" + command + "\"";
        if (!is_command_name(command)) {
            refuse(path, entry, "is not lower-case words joined by underscores");
        }
        // For "open_file" this gives "allow-open-file" and "deny-open-file". Command names cannot
        // hold hyphens, so two different commands never map to the same identifier.
        const PairPermission allow{"allow-" + hyphenated(command), command, true};
        const PairPermission deny{"deny-" + hyphenated(command), command, false};
        // An emplace fails only when the identifier is already present, that is, when the same
        // command is listed twice.
        if (!manifest.permissions.emplace(allow.identifier, allow).second ||
            !manifest.permissions.emplace(deny.identifier, deny).second) {
            refuse(path, entry, "duplicate command");
        }
    }

    manifest.default_members =
        require_string_list(file, require_member(file, file.root, "(file)", "default"), "default");
    // Rejects a member named twice, whether it is a local permission or a reference.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < manifest.default_members.size(); ++i) {
        const std::string& member = manifest.default_members[i];
        const std::string entry = "default[" + std::to_string(i) + "] \"" + member + "\"";
        if (!seen.insert(member).second) {
            refuse(path, entry, "named twice in the default set");
        }
        if (split_reference(member)) {
            continue;  // checked once every manifest is read
        }
        const auto found = manifest.permissions.find(member);
        if (found == manifest.permissions.end()) {
            refuse(path, entry, "names no permission of this manifest");
        }
        if (!found->second.allows) {
            refuse(path, entry, "a default set may not hold a denying permission");
        }
    }
    return manifest;
}

// Refuses default sets that name each other round in a circle.
void refuse_cycles(const ManifestSet& manifests, const std::string& key,
                   std::vector<std::string>& chain, std::set<std::string>& done) {
    // done holds keys whose references have all been walked without a cycle, so no manifest is
    // walked twice across all starting keys.
    if (done.contains(key)) {
        return;
    }
    chain.push_back(key);
    // at relies on the earlier pass in read_permission_groups, which refuses references to keys
    // that do not exist.
    const GroupManifest& manifest = manifests.at(key);
    for (std::size_t i = 0; i < manifest.default_members.size(); ++i) {
        const auto reference = split_reference(manifest.default_members[i]);
        if (!reference) {
            continue;
        }
        // chain is the path of keys from the starting manifest. Finding the referenced key on it
        // means the references loop back, e.g. a names b:default and b names a:default.
        if (std::find(chain.begin(), chain.end(), reference->manifest) != chain.end()) {
            refuse(manifest.file,
                   "default[" + std::to_string(i) + "] \"" + manifest.default_members[i] + "\"",
                   "default sets name each other in a cycle");
        }
        refuse_cycles(manifests, reference->manifest, chain, done);
    }
    chain.pop_back();
    done.insert(key);
}

}  // namespace

ManifestSet read_permission_groups(const std::vector<std::filesystem::path>& files) {
    ManifestSet manifests;
    std::map<std::string, std::filesystem::path> groups;
    for (const auto& path : files) {
        GroupManifest manifest = read_group(path);
        if (manifest.group) {
            // groups maps each group name to the first file that claimed it, so the second
            // claimant's message can name that file.
            const auto [other, fresh] = groups.emplace(*manifest.group, path);
            if (!fresh) {
                refuse(
                    path, "group",
                    "\"" + *manifest.group + "\" is also the group of " + other->second.string());
            }
        }
        // The key is copied before the manifest is moved into the map, because the message below
        // still needs it.
        const std::string key = manifest.key;
        const auto [slot, inserted] = manifests.emplace(key, std::move(manifest));
        if (!inserted) {
            refuse(path, "key", "\"" + key + "\" is also the key of " + slot->second.file.string());
        }
    }
    for (const auto& [key, manifest] : manifests) {
        for (std::size_t i = 0; i < manifest.default_members.size(); ++i) {
            const std::string& member = manifest.default_members[i];
            const auto reference = split_reference(member);
            if (!reference) {
                continue;
            }
            const std::string entry = "default[" + std::to_string(i) + "] \"" + member + "\"";
            // A reference must be "<existing key>:default"; "core:open" is refused even when
            // manifest "core" exists.
            if (reference->name != "default" || !manifests.contains(reference->manifest)) {
                refuse(manifest.file, entry, "names no permission set of any manifest");
            }
            if (reference->manifest == key) {
                refuse(manifest.file, entry, "a default set may not name itself");
            }
        }
    }
    // done is shared by every start, while chain starts empty each time.
    std::set<std::string> done;
    for (const auto& [key, manifest] : manifests) {
        std::vector<std::string> chain;
        refuse_cycles(manifests, key, chain, done);
    }
    return manifests;
}

}  // namespace context_gen
