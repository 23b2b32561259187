#pragma once

#include <string>

#include "shell/shell_error.hpp"
#include "shell/shell_handle.hpp"
#include "shell/tray_settings.hpp"

namespace shell {

// The shell's handle on an added tray icon; the shell holds the icon itself.
class ShellTray {
  public:
    ShellTray(ShellHandle app, std::string id) : app_(std::move(app)), id_(std::move(id)) {}

    const ShellHandle& app() const { return app_; }
    const std::string& id() const { return id_; }

  private:
    ShellHandle app_;
    std::string id_;
};

// Creates the notification-area icon at once on the main thread, appends the settings' menu
// handler to the application-wide menu listeners and files the tray handler under the id.
ShellResult<ShellTray> add_tray(TraySettings&& settings, const ShellHandle& app);

}  // namespace shell
