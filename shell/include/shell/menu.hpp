#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_error.hpp"
#include "shell/shell_handle.hpp"

namespace shell {

struct MenuEntryData {
    std::string id;
    std::string text;
    bool enabled = true;
    std::optional<std::string> accelerator;
};

// A shared handle on one menu entry; the entry lives while a handle or a menu holds it.
struct MenuEntry {
    std::shared_ptr<const MenuEntryData> data;
};

struct MenuData {
    std::vector<MenuEntry> entries;
};

// A shared handle on a context menu; a tray holds a reference of its own, not a copy.
struct TrayMenu {
    std::shared_ptr<const MenuData> menu;
};

ShellResult<MenuEntry> new_menu_entry(const ShellHandle& app, std::string_view id,
                                      std::string_view text, bool enabled,
                                      std::optional<std::string_view> accelerator);

ShellResult<TrayMenu> new_tray_menu(const ShellHandle& app, std::vector<MenuEntry> entries);

}  // namespace shell
