#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/build_settings.hpp"
#include "shell/bundle_settings.hpp"
#include "shell/plugin_settings.hpp"
#include "shell/security_settings.hpp"
#include "shell/window_settings.hpp"

namespace shell {

// A tray icon the shell would make from the configuration.
struct ConfiguredTray {
    std::string icon_path;
    bool icon_as_template = false;
    bool menu_on_left_click = true;
    std::optional<std::string> title;
    std::optional<std::string> tooltip;
};

// The application's compiled configuration.
struct AppSettings {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;
    std::vector<WindowSettings> windows;
    std::optional<ConfiguredTray> tray;
    bool macos_private_api = false;
    // The page finds the shell's script bridge as a global object.
    bool with_global_bridge = false;
    bool enable_crash_reporting = false;
    SecuritySettings security;
    BuildSettings build;
    BundleSettings bundle;
    PluginSettings plugins;
    std::optional<std::string> main_binary_name;
    std::optional<std::string> schema;
};

}  // namespace shell
