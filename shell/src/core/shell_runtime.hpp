#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "event_queue.hpp"
#include "locked_access_rules.hpp"
#include "shell/asset_provider.hpp"
#include "shell/command_handler.hpp"
#include "shell/forward.hpp"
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

class BuiltinGroups;
class BuiltinPlatform;

// The shell's runtime on every backend: its state, the start and end of the loop, the guard
// of the platform's callbacks and the shell's own bookkeeping (registrations, listener tables,
// the event queue). A backend gives its platform loop and objects through the `*_impl` hooks.
class ShellRuntime : public std::enable_shared_from_this<ShellRuntime> {
  public:
    virtual ~ShellRuntime();
    ShellRuntime(const ShellRuntime&) = delete;
    ShellRuntime& operator=(const ShellRuntime&) = delete;

    // Whether the caller runs on the process's initial thread, the only one on which the event
    // loop may be made: the main thread on every backend.
    static bool on_initial_thread();
    bool on_main_thread() const { return on_initial_thread(); }
    std::optional<ShellWindow> find_window(std::string_view label) {
        return find_window_impl(label);
    }
    // Main thread only.
    ShellStatus apply_window_request(const WindowRequest& request) {
        return apply_window_request_impl(request);
    }
    // Creates the platform icon for the settings (the id and handlers are filed by add_tray).
    ShellStatus create_tray(const TraySettings& settings) { return create_tray_impl(settings); }
    // Ends the loop once the events in hand are done.
    void end_loop(std::int32_t exit_code);
    // The platform part of release_shell_resources: tray icons removed, windows hidden.
    void release_platform_resources() { release_impl(); }
    // Creates the configured windows, runs the set-up step and then the loop; never returns.
    [[noreturn]] void run(ShellApp& app);

    // Runs a step of a platform callback; a fatal stop ends the loop and leaves run()
    // afterwards.
    void guarded(const std::function<void()>& step);

    const AppContext& context() const { return *context_; }
    EventQueue& queue() { return queue_; }
    // Posts the step to the loop, which runs it with this runtime if the runtime still lives
    // then. Fails when the loop cannot take it.
    ShellStatus post_to_loop(std::function<void(ShellRuntime&)> step);
    // Posts the step of a tray or menu event, dropped when the loop cannot take it: the loop
    // has ended (or cannot be woken) and nothing is left to act on the user's click.
    void post_input_event(std::function<void(ShellRuntime&)> step);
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
    // `builtin_platform` may refer to the backend that is being made: it is not called here.
    ShellRuntime(ShellBuilder&& builder, AppContext&& context, std::string bridge_key,
                 std::unique_ptr<BuiltinPlatform> builtin_platform, EventQueue::Waker waker);

    const LockedAccessRules& rules() const { return rules_; }
    const AssetProvider& assets() const { return assets_; }
    const std::string& bridge_key() const { return bridge_key_; }
    BuiltinGroups& builtins() { return *builtins_; }

  private:
    // The shell's own handling of a notice, before the listeners: gives true when the shell
    // itself keeps the window of a close request (its page asked to be told of it).
    bool handle_own_notice(const ShellWindow& window, const WindowNotice& notice);

    virtual std::optional<ShellWindow> find_window_impl(std::string_view label) = 0;
    virtual ShellStatus create_window_impl(const WindowSettings& settings) = 0;
    // Runs the platform loop until stop_loop_impl or the platform ends it.
    virtual void run_loop_impl() = 0;
    virtual void stop_loop_impl(std::int32_t exit_code) = 0;
    virtual ShellStatus apply_window_request_impl(const WindowRequest& request) = 0;
    virtual ShellStatus create_tray_impl(const TraySettings& settings) = 0;
    virtual void release_impl() = 0;

    // Behind a pointer, so that the files of a backend need not all read its settings.
    std::unique_ptr<AppContext> context_;
    LockedAccessRules rules_;
    AssetProvider assets_;
    std::string bridge_key_;
    std::unique_ptr<BuiltinPlatform> builtin_platform_;
    std::unique_ptr<BuiltinGroups> builtins_;
    std::int32_t exit_code_ = 0;
    std::exception_ptr fatal_;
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
