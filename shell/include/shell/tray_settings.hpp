#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/icon_image.hpp"
#include "shell/menu.hpp"
#include "shell/menu_choice.hpp"
#include "shell/tray_mouse_event.hpp"

namespace shell {

// The description of one tray icon, consumed by add_tray.
struct TraySettings {
    std::string id;                  // process id, "-", the tray counter
    std::optional<IconImage> image;  // only an image that converts to a system icon
    std::optional<std::string> tooltip;
    std::shared_ptr<const MenuData> menu;
    bool menu_on_left_click = true;
    bool menu_on_right_click = true;
    MenuHandler menu_handler = nullptr;
    TrayHandler tray_handler = nullptr;
    std::optional<std::string> title;
    std::optional<std::string> icon_folder;
    bool icon_is_template = false;
};

// Fresh settings with the next tray id; cannot fail.
TraySettings new_tray_settings();

// Whether the pixels make a whole number of 4-byte pixels, width * height of them.
bool icon_converts(const IconImage& image);

// Takes the image when it converts; otherwise the settings come back as they were.
TraySettings set_tray_image(TraySettings settings, IconImage image);
TraySettings set_tray_tooltip(TraySettings settings, std::string_view tooltip);
TraySettings set_tray_menu(TraySettings settings, std::shared_ptr<const MenuData> menu);
TraySettings set_tray_menu_handler(TraySettings settings, MenuHandler handler);
TraySettings set_tray_event_handler(TraySettings settings, TrayHandler handler);

}  // namespace shell
