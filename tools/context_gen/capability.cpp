/*
 * Turns capability files into grant tables: each file is checked member by member, its permission
 * names are resolved against the manifests by a Resolver, and each resulting command key receives
 * that file's window and web view patterns. The allowed and denied sets start empty for each file,
 * and only resolve_capabilities merges them into the shared ResolvedGrants.
 */
#include "capability.hpp"

#include <set>

#include "json_input.hpp"

namespace context_gen {

namespace {

// Collects the command keys that one capability's permission names reach; file and entry only
// label refusals.
struct Resolver {
    const ManifestSet& manifests;
    const std::filesystem::path& file;
    const std::string& entry;
    // Sets, so a command reached twice in one capability, directly or through a default set,
    // yields one key.
    std::set<std::string> allowed;
    std::set<std::string> denied;

    void add_permission(const GroupManifest& manifest, const PairPermission& permission) {
        // Example: group "files" and command "read" give "plugin:files|read"; allows picks the set
        // it lands in.
        const std::string key = "plugin:" + *manifest.group + "|" + permission.command;
        (permission.allows ? allowed : denied).insert(key);
    }

    void add_default_set(const GroupManifest& manifest) {
        for (const std::string& member : manifest.default_members) {
            // A member that is itself a reference pulls in the default set of the manifest it
            // names, recursively; a plain member must be a permission of this manifest.
            if (const auto reference = split_reference(member)) {
                add_default_set(manifests.at(reference->manifest));
            } else {
                add_permission(manifest, manifest.permissions.at(member));
            }
        }
    }

    void add(const std::string& name) {
        const auto reference = split_reference(name);
        const auto manifest = reference ? manifests.find(reference->manifest) : manifests.end();
        // A name that is no reference also lands here, and because refuse never returns, reference
        // holds a value from here on.
        if (manifest == manifests.end()) {
            refuse(file, entry + " \"" + name + "\"", "names no permission manifest");
        }
        // The name "default" selects the manifest's default set instead of one permission.
        if (reference->name == "default") {
            add_default_set(manifest->second);
            return;
        }
        const auto permission = manifest->second.permissions.find(reference->name);
        if (permission == manifest->second.permissions.end()) {
            refuse(file, entry + " \"" + name + "\"",
                   "names no permission set or permission of \"" + reference->manifest + "\"");
        }
        add_permission(manifest->second, permission->second);
    }
};

// An absent key gives an empty list, so a capability may name only windows or only web views.
std::vector<std::string> patterns(const JsonFile& file, const std::string& key) {
    if (!file.root.contains(key)) {
        return {};
    }
    std::vector<std::string> list = require_string_list(file, file.root[key], key);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].empty()) {
            refuse(file.path, key + "[" + std::to_string(i) + "]", "an empty label pattern");
        }
    }
    return list;
}

}  // namespace

ResolvedGrants resolve_capabilities(const std::vector<std::filesystem::path>& files,
                                    const ManifestSet& manifests) {
    ResolvedGrants grants;
    std::set<std::string> identifiers;
    for (const auto& path : files) {
        const JsonFile file = load_json_file(path);
        require_object(file, file.root, "(file)");
        refuse_unknown_members(
            file, file.root, "",
            {"identifier", "description", "windows", "webviews", "local", "permissions"});
        const std::string identifier = require_string(
            file, require_member(file, file.root, "(file)", "identifier"), "identifier");
        // Identifiers must be unique across all files given.
        if (!identifiers.insert(identifier).second) {
            refuse(path, "identifier", "\"" + identifier + "\" names another capability too");
        }
        if (file.root.contains("description")) {
            require_string(file, file.root["description"], "description");
        }
        if (!require_bool(file, require_member(file, file.root, "(file)", "local"), "local")) {
            refuse(path, "local", "only grants to local content are supported");
        }
        // Both pattern lists are checked together, and the refusal for naming neither points at
        // windows.
        GrantEntry entry{patterns(file, "windows"), patterns(file, "webviews")};
        if (entry.window_patterns.empty() && entry.webview_patterns.empty()) {
            refuse(path, "windows", "a capability must name at least one window or web view");
        }
        const std::vector<std::string> names = require_string_list(
            file, require_member(file, file.root, "(file)", "permissions"), "permissions");
        Resolver resolver{manifests, path, "permissions", {}, {}};
        for (const std::string& name : names) {
            resolver.add(name);
        }
        // Each key gets one entry per capability, so a key can collect several entries and can
        // also appear in both allowed and denied.
        for (const std::string& key : resolver.allowed) {
            grants.allowed[key].push_back(entry);
        }
        for (const std::string& key : resolver.denied) {
            grants.denied[key].push_back(entry);
        }
    }
    return grants;
}

}  // namespace context_gen
