#include "context/manifest_map.hpp"

#include <string>
#include <utility>

namespace native {

namespace {

std::vector<std::string> owned_texts(std::span<const std::string_view> views) {
    return {views.begin(), views.end()};
}

}  // namespace

shell::ManifestMap make_manifest_map(std::span<const compiled::Manifest> manifests) {
    shell::ManifestMap map;
    for (const compiled::Manifest& compiled : manifests) {
        shell::PermissionManifest manifest;
        manifest.default_set =
            shell::PermissionSet{"default", "", owned_texts(compiled.default_members)};
        for (const compiled::Permission& permission : compiled.permissions) {
            shell::CommandPermission record;
            record.identifier = std::string(permission.identifier);
            record.commands_allowed = owned_texts(permission.commands_allowed);
            record.commands_denied = owned_texts(permission.commands_denied);
            manifest.permissions.insert_or_assign(record.identifier, std::move(record));
        }
        map.insert_or_assign(std::string(compiled.key), std::move(manifest));
    }
    return map;
}

}  // namespace native
