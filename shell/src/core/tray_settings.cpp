#include "shell/tray_settings.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace shell {

namespace {

std::atomic<std::uint32_t> tray_counter{0};

}  // namespace

TraySettings new_tray_settings() {
    const std::uint32_t number = tray_counter.fetch_add(1) + 1;
    TraySettings settings;
    settings.id = std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(number);
    return settings;
}

bool icon_converts(const IconImage& image) {
    const std::size_t bytes = image.pixels().size();
    return bytes % 4 == 0 &&
           bytes / 4 == static_cast<std::uint64_t>(image.width()) * image.height();
}

TraySettings set_tray_image(TraySettings settings, IconImage image) {
    if (icon_converts(image)) {
        settings.image = std::move(image);
    }
    return settings;
}

TraySettings set_tray_tooltip(TraySettings settings, std::string_view tooltip) {
    settings.tooltip = std::string(tooltip);
    return settings;
}

TraySettings set_tray_menu(TraySettings settings, std::shared_ptr<const MenuData> menu) {
    settings.menu = std::move(menu);
    return settings;
}

TraySettings set_tray_menu_handler(TraySettings settings, MenuHandler handler) {
    settings.menu_handler = handler;
    return settings;
}

TraySettings set_tray_event_handler(TraySettings settings, TrayHandler handler) {
    settings.tray_handler = handler;
    return settings;
}

}  // namespace shell
