#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_runtime.hpp"
#include "shell/event_loop.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/shell_tray.hpp"
#include "shell/tray_settings.hpp"

namespace {

// Runs the step here, on the main thread as the loop would, and ends the process should it not
// end in time: a handler that deadlocks on the shell's lock fails the test instead of hanging
// it.
void ends_in_time(const std::function<void()>& step) {
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread watchdog([&done] {
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            std::fputs("a handler did not end in 10 seconds\n", stderr);
            std::abort();
        }
    });
    struct Ended {
        std::promise<void>& ended;
        std::thread& watchdog;
        ~Ended() {
            ended.set_value();
            watchdog.join();
        }
    } when_done{ended, watchdog};
    step();
}

std::vector<std::string> heard;

void later_listener(const shell::ShellHandle&, shell::MenuChoice choice) {
    heard.push_back("later " + choice.id);
}

void later_tray_handler(const shell::ShellTray&, shell::TrayMouseEvent) {
    heard.push_back("later tray");
}

// Adds a tray of its own from within the handler, as a program may.
void tray_adding_listener(const shell::ShellHandle& app, shell::MenuChoice choice) {
    heard.push_back("adding " + choice.id);
    auto settings = shell::set_tray_menu_handler(shell::new_tray_settings(), &later_listener);
    ASSERT_TRUE(shell::add_tray(std::move(settings), app));
}

void releasing_listener(const shell::ShellHandle& app, shell::MenuChoice) {
    heard.push_back("releasing");
    shell::release_shell_resources(app);
}

shell::TrayMouseEvent left_release(std::string tray_id) {
    shell::TrayMouseEvent event;
    event.kind = shell::TrayEventKind::click;
    event.button = shell::MouseButton::left;
    event.state = shell::ButtonState::up;
    event.tray_id = std::move(tray_id);
    return event;
}

void tray_adding_handler(const shell::ShellTray& tray, shell::TrayMouseEvent) {
    heard.push_back("adding tray");
    auto settings = shell::set_tray_event_handler(shell::new_tray_settings(), &later_tray_handler);
    ASSERT_TRUE(shell::add_tray(std::move(settings), tray.app()));
}

void releasing_tray_handler(const shell::ShellTray& tray, shell::TrayMouseEvent) {
    heard.push_back("releasing tray");
    shell::release_shell_resources(tray.app());
}

std::shared_ptr<FakeRuntime> runtime_with_tray(shell::MenuHandler menu,
                                               shell::TrayHandler tray_handler,
                                               std::string& tray_id) {
    auto runtime = FakeRuntime::make({});
    auto settings = shell::set_tray_event_handler(
        shell::set_tray_menu_handler(shell::new_tray_settings(), menu), tray_handler);
    tray_id = settings.id;
    EXPECT_TRUE(shell::add_tray(std::move(settings), shell::ShellHandle{runtime}));
    return runtime;
}

TEST(ShellMenuDispatch, AListenerMayAddATrayWhoseListenerHearsTheNextChoice) {
    heard.clear();
    std::string tray_id;
    auto runtime = runtime_with_tray(&tray_adding_listener, nullptr, tray_id);
    ends_in_time([&] { runtime->dispatch_menu_choice("first"); });
    EXPECT_EQ(heard, std::vector<std::string>{"adding first"});
    EXPECT_EQ(runtime->trays.size(), 2u);

    heard.clear();
    ends_in_time([&] { runtime->dispatch_menu_choice("second"); });
    EXPECT_EQ(heard, (std::vector<std::string>{"adding second", "later second"}));
}

TEST(ShellMenuDispatch, AListenerMayReleaseTheShellsResources) {
    heard.clear();
    std::string tray_id;
    auto runtime = runtime_with_tray(&releasing_listener, nullptr, tray_id);
    ends_in_time([&] { runtime->dispatch_menu_choice("quit"); });
    EXPECT_EQ(heard, std::vector<std::string>{"releasing"});
    EXPECT_TRUE(runtime->released);
}

TEST(ShellTrayDispatch, AHandlerMayAddATray) {
    heard.clear();
    std::string tray_id;
    auto runtime = runtime_with_tray(nullptr, &tray_adding_handler, tray_id);
    ends_in_time([&] { runtime->dispatch_tray_event(left_release(tray_id)); });
    EXPECT_EQ(heard, std::vector<std::string>{"adding tray"});
    ASSERT_EQ(runtime->trays.size(), 2u);

    heard.clear();
    const std::string added = runtime->trays[1].id;
    ends_in_time([&] { runtime->dispatch_tray_event(left_release(added)); });
    EXPECT_EQ(heard, std::vector<std::string>{"later tray"});
}

TEST(ShellTrayDispatch, AHandlerMayReleaseTheShellsResourcesAndIsHeardNoMore) {
    heard.clear();
    std::string tray_id;
    auto runtime = runtime_with_tray(nullptr, &releasing_tray_handler, tray_id);
    ends_in_time([&] { runtime->dispatch_tray_event(left_release(tray_id)); });
    EXPECT_EQ(heard, std::vector<std::string>{"releasing tray"});
    EXPECT_TRUE(runtime->released);

    ends_in_time([&] { runtime->dispatch_tray_event(left_release(tray_id)); });
    EXPECT_EQ(heard, std::vector<std::string>{"releasing tray"}) << "the trays are forgotten";
}

std::shared_ptr<FakeRuntime> runtime_whose_window_requests_fail() {
    FakeRuntime::Options options;
    options.window_request_failure = "no window with id 7";
    return FakeRuntime::make(std::move(options));
}

// Made off the main thread, so posted to the loop.
shell::ShellStatus posted(shell::ShellStatus (*request)(const shell::ShellWindow&),
                          const shell::ShellWindow& window) {
    return off_the_main_thread([&] { return request(window); });
}

TEST(PostedWindowRequest, AFailedHideStopsTheLoopFatally) {
    auto runtime = runtime_whose_window_requests_fail();
    ASSERT_TRUE(posted(&shell::hide_window, *runtime->find_window("main")))
        << "posted, so not yet failed";
    try {
        runtime->drain();
        FAIL() << "no fatal stop";
    } catch (const shell::FatalStop& stop) {
        EXPECT_EQ(stop.message(), "failed to hide the window: no window with id 7");
    }
}

TEST(PostedWindowRequest, AFailedShowOrFocusIsDropped) {
    auto runtime = runtime_whose_window_requests_fail();
    const shell::ShellWindow window = *runtime->find_window("main");
    ASSERT_TRUE(posted(&shell::show_window, window));
    ASSERT_TRUE(posted(&shell::focus_window, window));
    EXPECT_NO_THROW(runtime->drain());
    EXPECT_FALSE(runtime->queue().has_pending());
}

TEST(PostedWindowRequest, ARequestForARuntimeThatIsGoneIsDropped) {
    auto runtime = runtime_whose_window_requests_fail();
    shell::EventQueue* queue = &runtime->queue();
    ASSERT_TRUE(posted(&shell::hide_window, *runtime->find_window("main")));
    auto event = queue->take();
    ASSERT_TRUE(event);
    runtime.reset();
    EXPECT_NO_THROW((*event)());
}

TEST(ShellMainThreadCheckDeathTest, HandlerSideOperationsOffTheMainThreadStopInDebugBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled in debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::function<void(const std::shared_ptr<FakeRuntime>&)> operations[] = {
        [](const auto& runtime) { runtime->dispatch_menu_choice("quit"); },
        [](const auto& runtime) { runtime->dispatch_tray_event(left_release("1-1")); },
        [](const auto& runtime) { shell::release_shell_resources(shell::ShellHandle{runtime}); },
        [](const auto& runtime) {
            (void)shell::add_tray(shell::new_tray_settings(), shell::ShellHandle{runtime});
        },
    };
    for (const auto& operation : operations) {
        auto runtime = FakeRuntime::make({});
        EXPECT_DEATH(off_the_main_thread([&] { operation(runtime); }), "off the main thread");
    }
#endif
}

}  // namespace
