#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "event_queue.hpp"
#include "shell/command_handler.hpp"
#include "shell/icon_image.hpp"
#include "shell/menu_choice.hpp"
#include "shell/quit_request.hpp"
#include "shell/shell_builder.hpp"
#include "shell/shell_error.hpp"
#include "shell/shell_window.hpp"
#include "shell/tray_mouse_event.hpp"
#include "shell/tray_settings.hpp"
#include "shell/window_notice.hpp"
#include "shell/window_request.hpp"

namespace shell {

class ShellApp;

// What a backend gives the shell's operations, and the shell's own bookkeeping that is the
// same on every backend: the registrations, the listener tables and the event queue.
class ShellRuntime : public std::enable_shared_from_this<ShellRuntime> {
  public:
    virtual ~ShellRuntime() = default;
    ShellRuntime(const ShellRuntime&) = delete;
    ShellRuntime& operator=(const ShellRuntime&) = delete;

    // --- the backend ---
    virtual bool on_main_thread() const = 0;
    virtual std::optional<ShellWindow> find_window(std::string_view label) = 0;
    // Main thread only.
    virtual ShellStatus apply_window_request(const WindowRequest& request) = 0;
    // Creates the platform icon for the settings (the id and handlers are filed by add_tray).
    virtual ShellStatus create_tray(const TraySettings& settings) = 0;
    // Ends the loop once the events in hand are done.
    virtual void end_loop(std::int32_t exit_code) = 0;
    // The platform part of release_shell_resources: tray icons removed, windows hidden.
    virtual void release_platform_resources() = 0;
    // Creates the configured windows, then runs `on_ready`; never returns.
    [[noreturn]] virtual void run(ShellApp& app) = 0;

    // --- the shell's own ---
    EventQueue& queue() { return queue_; }
    // Posts the step to the loop, which runs it with this runtime if the runtime still lives
    // then. Gives false when the loop cannot take it.
    [[nodiscard]] bool post_to_loop(std::function<void(ShellRuntime&)> step);
    // In debug builds, stops the process unless called on the main thread.
    void expect_main_thread() const;
    const std::optional<IconImage>& window_icon() const { return window_icon_; }
    const CommandHandler& command_handler() const { return command_handler_; }

    // The loop is ready and the windows exist: runs the set-up step once; an error is fatal.
    void run_setup_step(ShellApp& app);

    // The shell's own handling first, then every window listener in order. Gives whether a
    // close request was cancelled (always false for other kinds).
    bool deliver_window_notice(const ShellWindow& window, WindowNotice notice);

    void add_menu_listener(MenuHandler handler);
    void file_tray_handler(const std::string& tray_id, TrayHandler handler);
    void forget_trays();

    // Called when the loop takes the event up. No lock is held while a handler runs, so a
    // handler may add trays and listeners or release the shell's resources.
    void dispatch_menu_choice(const std::string& id);
    void dispatch_tray_event(const TrayMouseEvent& event);
    void dispatch_quit(const QuitRequest& request);

  protected:
    ShellRuntime(ShellBuilder&& builder, std::optional<IconImage> window_icon,
                 EventQueue::Waker waker);

    // The shell's own handling of a notice, before the listeners: gives true when the shell
    // itself keeps the window of a close request (its page asked to be told of it).
    virtual bool handle_own_notice(const ShellWindow&, const WindowNotice&) { return false; }

  private:
    EventQueue queue_;
    std::optional<IconImage> window_icon_;
    SetupStep setup_step_;
    std::vector<WindowListener> window_listeners_;
    CommandHandler command_handler_;

    std::mutex menu_mutex_;
    std::vector<MenuHandler> menu_listeners_;
    std::mutex tray_mutex_;
    std::map<std::string, TrayHandler> tray_handlers_;
};

}  // namespace shell
