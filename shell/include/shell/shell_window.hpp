#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell_error.hpp"
#include "shell/shell_handle.hpp"
#include "shell/web_view_handle.hpp"

namespace shell {

// A window of the shell together with its web view, found by its label.
class ShellWindow {
  public:
    ShellWindow(ShellHandle app, std::uint32_t id, std::string label, WebViewHandle webview)
        : app_(std::move(app)), id_(id), label_(std::move(label)), webview_(std::move(webview)) {}

    const ShellHandle& app() const { return app_; }
    std::uint32_t id() const { return id_; }
    const std::string& label() const { return label_; }
    const WebViewHandle& webview() const { return webview_; }

  private:
    ShellHandle app_;
    std::uint32_t id_;
    std::string label_;
    WebViewHandle webview_;
};

// The window whose web view carries `label`, or nothing.
std::optional<ShellWindow> find_window(const ShellHandle& app, std::string_view label);

// Applied at once when called on the main thread (success); posted to the event loop from any
// other thread, failing only when the loop cannot receive it.
ShellStatus show_window(const ShellWindow& window);
ShellStatus hide_window(const ShellWindow& window);
ShellStatus focus_window(const ShellWindow& window);

}  // namespace shell
