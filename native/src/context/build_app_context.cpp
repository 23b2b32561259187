#include "context/build_app_context.hpp"

#include <string>
#include <utility>

#include "context/compiled_configuration.hpp"
#include "context/expect_success.hpp"
#include "context/manifest_map.hpp"
#include "shell/bridge_scripts.hpp"
#include "shell/window_icon.hpp"

namespace native {

namespace {

std::vector<shell::LabelPattern> compile_patterns(std::span<const std::string_view> texts) {
    std::vector<shell::LabelPattern> patterns;
    for (const std::string_view text : texts) {
        patterns.push_back(expect_success(shell::compile_window_pattern(text)));
    }
    return patterns;
}

// Consecutive rows of one key make that key's list.
shell::CommandGrants resolve_grants(std::span<const compiled::Grant> rows) {
    shell::CommandGrants grants;
    for (std::size_t at = 0; at < rows.size();) {
        std::vector<shell::AllowedCommand> list;
        const std::string_view key = rows[at].key;
        for (; at < rows.size() && rows[at].key == key; ++at) {
            shell::AllowedCommand entry;
            entry.content_origin = shell::LocalContent{};
            entry.window_patterns = compile_patterns(rows[at].window_patterns);
            entry.webview_patterns = compile_patterns(rows[at].webview_patterns);
            list.push_back(std::move(entry));
        }
        shell::insert_grants(grants, std::string(key), std::move(list));
    }
    return grants;
}

}  // namespace

shell::AppContext build_app_context(shell::AssetTable assets) {
    const compiled::Identity identity = compiled::identity();

    std::string product_name(identity.product_name);
    std::string version_text(identity.version);
    std::string identifier(identity.identifier);

    std::vector<shell::WindowSettings> windows = compiled::windows();
    const compiled::AppFlags flags = compiled::app_flags();

    shell::SecuritySettings security = compiled::security();
    shell::BuildSettings build = compiled::build();
    shell::BundleSettings bundle = compiled::bundle();
    shell::PluginSettings plugins = compiled::plugins();

    shell::AppSettings settings{
        .product_name = product_name,
        .version = std::move(version_text),
        .identifier = std::move(identifier),
        .windows = std::move(windows),
        .tray = std::nullopt,
        .macos_private_api = flags.macos_private_api,
        .with_global_bridge = flags.with_global_bridge,
        .enable_crash_reporting = flags.enable_crash_reporting,
        .security = std::move(security),
        .build = std::move(build),
        .bundle = std::move(bundle),
        .plugins = std::move(plugins),
        .main_binary_name = std::nullopt,
        .schema = std::nullopt,
    };

    const shell::AssetTable page_assets = assets;

    shell::AppIdentity app_identity;
    app_identity.name = std::move(product_name);
    {
        const std::string version_copy(identity.version);
        app_identity.version = expect_success(shell::parse_version(version_copy));
    }
    app_identity.authors = identity.authors;
    app_identity.description = identity.description;
    app_identity.build_package_name = identity.package_name;

    shell::ManifestMap manifests = make_manifest_map(compiled::manifests());
    shell::ResolvedRules resolved;
    resolved.allow_list = resolve_grants(compiled::allowed_commands());
    resolved.deny_list = resolve_grants(compiled::denied_commands());
    resolved.has_app_rules = false;
    shell::AccessRules rules = shell::make_access_rules(std::move(manifests), std::move(resolved));

    return shell::AppContext{
        std::move(settings),
        std::move(app_identity),
        std::nullopt,
        shell::IconImage::borrowed(shell::window_icon_pixels(), shell::window_icon_size,
                                   shell::window_icon_size),
        std::nullopt,
        std::move(rules),
        page_assets,
        shell::bridge_scripts(),
    };
}

}  // namespace native
