#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lifecycle_handlers.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/menu.hpp"
#include "shell/shell_app.hpp"
#include "shell/shell_tray.hpp"
#include "shell/tray_settings.hpp"
#include "sysapi/try.hpp"

namespace native {

namespace {

constexpr std::string_view quit_id = "quit";
constexpr std::string_view quit_text = "Exit Quorvane";
constexpr std::string_view tray_tooltip = "Quorvane";

}  // namespace

shell::ShellStatus set_up_tray(shell::ShellApp& app) {
    const shell::ShellHandle handle = app.handle();

    SYSAPI_TRY_BIND(const auto entry,
                    shell::new_menu_entry(handle, quit_id, quit_text, true, std::nullopt));
    SYSAPI_TRY_BIND(const auto menu, shell::new_tray_menu(handle, {entry}));

    shell::TraySettings settings = shell::new_tray_settings();
    std::optional<shell::IconImage> icon = shell::get_window_icon(app);
    if (!icon) {
        throw shell::FatalStop("the application context has no window icon");
    }
    shell::IconImage copy = *icon;
    settings = shell::set_tray_image(std::move(settings), std::move(copy));
    settings = shell::set_tray_tooltip(std::move(settings), tray_tooltip);
    settings = shell::set_tray_menu(std::move(settings), menu.menu);
    settings = shell::set_tray_menu_handler(std::move(settings), &handle_menu_choice);
    settings = shell::set_tray_event_handler(std::move(settings), &handle_tray_event);

    SYSAPI_TRY(shell::add_tray(std::move(settings), handle));
    return shell::shell_success();
}

}  // namespace native
