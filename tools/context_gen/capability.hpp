#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "permission_groups.hpp"

namespace context_gen {

// Where one capability lets a command be called: local content, these windows and web views.
struct GrantEntry {
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;
};

// Command key ("plugin:<group>|<command>") to its entries, one per capability that names it.
using GrantMap = std::map<std::string, std::vector<GrantEntry>>;

struct ResolvedGrants {
    GrantMap allowed;
    GrantMap denied;
};

// Reads the capability files and resolves the permission sets they name into command keys.
ResolvedGrants resolve_capabilities(const std::vector<std::filesystem::path>& files,
                                    const ManifestSet& manifests);

}  // namespace context_gen
