#include "shell/menu.hpp"

namespace shell {

ShellResult<MenuEntry> new_menu_entry(const ShellHandle&, std::string_view id,
                                      std::string_view text, bool enabled,
                                      std::optional<std::string_view> accelerator) {
    auto data = std::make_shared<MenuEntryData>();
    data->id = std::string(id);
    data->text = std::string(text);
    data->enabled = enabled;
    if (accelerator) {
        data->accelerator = std::string(*accelerator);
    }
    return MenuEntry{std::move(data)};
}

ShellResult<TrayMenu> new_tray_menu(const ShellHandle&, std::vector<MenuEntry> entries) {
    auto menu = std::make_shared<MenuData>();
    menu->entries = std::move(entries);
    return TrayMenu{std::move(menu)};
}

}  // namespace shell
