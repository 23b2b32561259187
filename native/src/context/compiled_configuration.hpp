#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "shell/build_settings.hpp"
#include "shell/bundle_settings.hpp"
#include "shell/plugin_settings.hpp"
#include "shell/security_settings.hpp"
#include "shell/window_settings.hpp"

// What the context generator compiled from native/quorvane.json, the capability files and
// shell/permissions/ (defined in the generated source of the build tree).
namespace native::compiled {

struct Identity {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view package_name;
    std::string_view authors;
    std::string_view description;
};

struct AppFlags {
    bool macos_private_api = false;
    bool with_global_bridge = false;
    bool enable_crash_reporting = false;
};

// One permission by the pair rule: it allows or denies exactly one command.
struct Permission {
    std::string_view identifier;
    std::span<const std::string_view> commands_allowed;
    std::span<const std::string_view> commands_denied;
};

struct Manifest {
    std::string_view key;
    std::span<const Permission> permissions;  // in identifier order
    std::span<const std::string_view> default_members;
};

// One resolved grant: the command key and where it may be called from.
struct Grant {
    std::string_view key;
    std::span<const std::string_view> window_patterns;
    std::span<const std::string_view> webview_patterns;
};

Identity identity();
AppFlags app_flags();
// Each window with the configured members set and the rest at the shell's defaults.
std::vector<shell::WindowSettings> windows();
shell::SecuritySettings security();
shell::BuildSettings build();
shell::BundleSettings bundle();
shell::PluginSettings plugins();

std::span<const Manifest> manifests();      // in key order
std::span<const Grant> allowed_commands();  // in key order, local content only
std::span<const Grant> denied_commands();   // in key order, local content only

}  // namespace native::compiled
