// The shell's public operations, carried out through the application's runtime.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "shell/event_loop.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/shell_app.hpp"
#include "shell/shell_tray.hpp"
#include "shell/shell_window.hpp"
#include "shell_runtime.hpp"
#include "sysapi/try.hpp"

namespace shell {

namespace {

// A posted request can no longer report to its caller. A window that cannot be hidden is
// fatal, so a failed hide stops the loop; a failed show or focus leaves the window as it was,
// which their callers accept when it fails at once too, and is dropped.
void apply_posted_window_request(ShellRuntime& runtime, const WindowRequest& request) {
    ShellStatus applied = runtime.apply_window_request(request);
    if (!applied && request.operation == WindowOperation::hide) {
        throw FatalStop("failed to hide the window: " + applied.error().message);
    }
}

ShellStatus send_window_request(const ShellWindow& window, WindowOperation operation) {
    ShellRuntime& runtime = *window.app().runtime;
    const WindowRequest request{window.id(), operation};
    if (runtime.on_main_thread()) {
        return runtime.apply_window_request(request);
    }
    return runtime.post_to_loop(
        [request](ShellRuntime& live) { apply_posted_window_request(live, request); });
}

}  // namespace

std::optional<ShellWindow> find_window(const ShellHandle& app, std::string_view label) {
    return app.runtime->find_window(label);
}

ShellStatus show_window(const ShellWindow& window) {
    return send_window_request(window, WindowOperation::show);
}

ShellStatus hide_window(const ShellWindow& window) {
    return send_window_request(window, WindowOperation::hide);
}

ShellStatus focus_window(const ShellWindow& window) {
    return send_window_request(window, WindowOperation::set_focus);
}

std::optional<IconImage> get_window_icon(const ShellApp& app) {
    return app.handle().runtime->window_icon();
}

ShellResult<ShellTray> add_tray(TraySettings&& settings, const ShellHandle& app) {
    app.runtime->expect_main_thread();
    TraySettings taken = std::move(settings);
    SYSAPI_TRY(app.runtime->create_tray(taken));
    if (taken.menu_handler != nullptr) {
        app.runtime->add_menu_listener(taken.menu_handler);
    }
    app.runtime->file_tray_handler(taken.id, taken.tray_handler);
    return ShellTray(app, taken.id);
}

void run_event_loop(ShellApp&& app) {
    ShellApp owned = std::move(app);
    const std::shared_ptr<ShellRuntime> runtime = owned.handle().runtime;
    runtime->run(owned);
    std::abort();  // run() never returns
}

ExitPostStatus post_exit_request(const ShellHandle& app, QuitRequest request) {
    ShellStatus posted =
        app.runtime->post_to_loop([request](ShellRuntime& live) { live.dispatch_quit(request); });
    if (!posted) {
        return PostFailure{request, posted.error()};
    }
    return Done{};
}

void release_shell_resources(const ShellHandle& app) {
    app.runtime->expect_main_thread();
    app.runtime->forget_trays();
    app.runtime->release_platform_resources();
}

void exit_process(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace shell
