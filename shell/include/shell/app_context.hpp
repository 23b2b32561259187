#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/access_rules.hpp"
#include "shell/app_identity.hpp"
#include "shell/app_settings.hpp"
#include "shell/asset_table.hpp"
#include "shell/icon_image.hpp"

namespace shell {

// Everything the shell needs to know about the application, built once at start-up and moved
// into the shell, which keeps it unchanged until the process ends.
struct AppContext {
    AppSettings settings;
    AppIdentity identity;
    std::optional<std::vector<std::uint8_t>> application_icon;
    std::optional<IconImage> window_icon;
    std::optional<IconImage> tray_icon;
    AccessRules access_rules;
    AssetTable page_assets;
    // Injected, in this order, into every page before its own scripts; borrowed constant data.
    std::array<std::string_view, 2> bridge_scripts;
};

}  // namespace shell
