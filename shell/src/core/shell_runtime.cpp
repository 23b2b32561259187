#include "shell_runtime.hpp"

#include <cassert>
#include <thread>
#include <utility>

#include "builtin_groups.hpp"
#include "shell/app_context.hpp"
#include "shell/event_loop.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/shell_app.hpp"
#include "shell/shell_tray.hpp"

namespace shell {

namespace {

// The process's initial thread, recorded while the static initialisers run: the only thread
// on which the event loop may be made.
const std::thread::id initial_thread = std::this_thread::get_id();

// The status a fatal stop ends the process with; the loop is told it too.
constexpr std::int32_t fatal_stop_status = 101;

}  // namespace

ShellRuntime::ShellRuntime(ShellBuilder&& builder, AppContext&& context, std::string bridge_key,
                           std::unique_ptr<BuiltinPlatform> builtin_platform,
                           EventQueue::Waker waker)
    : context_(std::make_unique<AppContext>(std::move(context))),
      rules_(std::move(context_->access_rules)),
      assets_(context_->page_assets),
      bridge_key_(std::move(bridge_key)),
      builtin_platform_(std::move(builtin_platform)),
      builtins_(std::make_unique<BuiltinGroups>(app_facts_of(*context_), *builtin_platform_)),
      queue_(std::move(waker)),
      window_icon_(context_->window_icon),
      setup_step_(builder.setup_step),
      window_listeners_(std::move(builder.window_listeners)),
      command_handler_(builder.command_handler) {}

ShellRuntime::~ShellRuntime() = default;

bool ShellRuntime::on_initial_thread() {
    return std::this_thread::get_id() == initial_thread;
}

void ShellRuntime::run(ShellApp& app) {
    // A fatal stop too takes the tray icons away first: the notification area keeps the icon
    // of a window that has gone until the pointer passes over it.
    try {
        for (const WindowSettings& settings : context_->settings.windows) {
            if (!settings.create) {
                continue;
            }
            ShellStatus created = create_window_impl(settings);
            if (!created) {
                throw FatalStop("Failed to setup app: " + created.error().message);
            }
        }
        run_setup_step(app);

        run_loop_impl();

        queue().close();
        if (fatal_) {
            std::rethrow_exception(fatal_);
        }
    } catch (...) {
        release_shell_resources(app.handle());
        throw;
    }
    release_shell_resources(app.handle());
    exit_process(exit_code_);
}

void ShellRuntime::end_loop(std::int32_t exit_code) {
    exit_code_ = exit_code;
    stop_loop_impl(exit_code);
}

void ShellRuntime::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const FatalStop&) {
        if (!fatal_) {
            fatal_ = std::current_exception();
        }
        stop_loop_impl(fatal_stop_status);
    } catch (const std::exception& failure) {
        if (!fatal_) {
            fatal_ = std::make_exception_ptr(FatalStop(failure.what()));
        }
        stop_loop_impl(fatal_stop_status);
    }
}

ShellStatus ShellRuntime::post_to_loop(std::function<void(ShellRuntime&)> step) {
    std::weak_ptr<ShellRuntime> target = weak_from_this();
    EventQueue::PostResult posted = queue_.post([target, step = std::move(step)] {
        if (auto live = target.lock()) {
            step(*live);
        }
    });
    if (!posted) {
        return ShellError{"failed to send message to the webview"};
    }
    return shell_success();
}

void ShellRuntime::post_input_event(std::function<void(ShellRuntime&)> step) {
    (void)post_to_loop(std::move(step));
}

void ShellRuntime::expect_main_thread() const {
    assert(on_main_thread() && "a handler-side operation ran off the main thread");
}

void ShellRuntime::run_setup_step(ShellApp& app) {
    expect_main_thread();
    SetupStep step = setup_step_;
    setup_step_ = nullptr;  // used up by its one call
    if (step == nullptr) {
        return;
    }
    ShellStatus status = step(app);
    if (!status) {
        throw FatalStop("Failed to setup app: error encountered during setup hook: " +
                        status.error().message);
    }
}

bool ShellRuntime::handle_own_notice(const ShellWindow& window, const WindowNotice& notice) {
    return notice.kind == WindowNoticeKind::close_requested &&
           builtins().page_events().announce_close_request(window.webview().webview_label);
}

bool ShellRuntime::deliver_window_notice(const ShellWindow& window, WindowNotice notice) {
    expect_main_thread();
    if (handle_own_notice(window, notice) && notice.close_canceller) {
        cancel_close(*notice.close_canceller);
    }
    for (WindowListener listener : window_listeners_) {
        listener(window, notice);
    }
    if (notice.kind == WindowNoticeKind::close_requested && notice.close_canceller) {
        return notice.close_canceller->finish();
    }
    return false;
}

void ShellRuntime::add_menu_listener(MenuHandler handler) {
    std::lock_guard lock(menu_mutex_);
    menu_listeners_.push_back(handler);
}

void ShellRuntime::file_tray_handler(const std::string& tray_id, TrayHandler handler) {
    std::lock_guard lock(tray_mutex_);
    tray_handlers_[tray_id] = handler;
}

void ShellRuntime::forget_trays() {
    std::lock_guard lock(tray_mutex_);
    tray_handlers_.clear();
}

void ShellRuntime::dispatch_menu_choice(const std::string& id) {
    expect_main_thread();
    std::vector<MenuHandler> listeners;
    {
        std::lock_guard lock(menu_mutex_);
        listeners = menu_listeners_;
    }
    // The listeners of the moment of the choice; one added meanwhile hears the next choice.
    const ShellHandle app{shared_from_this()};
    for (MenuHandler listener : listeners) {
        listener(app, MenuChoice{id});
    }
}

void ShellRuntime::dispatch_tray_event(const TrayMouseEvent& event) {
    expect_main_thread();
    TrayHandler handler = nullptr;
    {
        std::lock_guard lock(tray_mutex_);
        auto filed = tray_handlers_.find(event.tray_id);
        if (filed != tray_handlers_.end()) {
            handler = filed->second;
        }
    }
    if (handler == nullptr) {
        return;
    }
    const ShellTray tray(ShellHandle{shared_from_this()}, event.tray_id);
    handler(tray, event);
}

void ShellRuntime::dispatch_quit(const QuitRequest& request) {
    // The program's run callback never holds an exit back.
    end_loop(request.exit_code);
}

}  // namespace shell
