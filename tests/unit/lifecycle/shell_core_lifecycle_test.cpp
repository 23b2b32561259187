#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_runtime.hpp"
#include "shell/event_loop.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/tray_settings.hpp"

namespace {

TEST(EventQueue, PostingNeverRunsTheEventAndFailsWhenTheLoopCannotBeWoken) {
    bool reachable = true;
    shell::EventQueue queue([&] { return reachable; });
    int runs = 0;
    EXPECT_TRUE(queue.post([&] { ++runs; }));
    EXPECT_EQ(runs, 0);
    reachable = false;
    auto refused = queue.post([&] { runs += 10; });
    ASSERT_FALSE(refused) << "an unwoken loop hands the event back";
    refused.error().event();
    EXPECT_EQ(runs, 10);
    reachable = true;
    (*queue.take())();
    EXPECT_EQ(runs, 11);
    EXPECT_FALSE(queue.take());
    queue.close();
    EXPECT_FALSE(queue.post([&] { ++runs; })) << "a closed queue takes nothing";
}

TEST(PostExitRequest, HandsTheRequestBackWhenTheLoopIsGone) {
    FakeRuntime::Options options;
    options.loop_reachable = false;
    auto runtime = FakeRuntime::make(std::move(options));
    auto posted = shell::post_exit_request(shell::ShellHandle{runtime}, shell::QuitRequest{3});
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error().request.exit_code, 3);
    EXPECT_EQ(posted.error().error.message, "failed to send message to the webview");
}

std::vector<std::string> calls;
void first_listener(const shell::ShellWindow&, const shell::WindowNotice&) {
    calls.push_back("first");
}
void cancelling_listener(const shell::ShellWindow&, const shell::WindowNotice& notice) {
    calls.push_back("cancelling");
    if (notice.close_canceller) {
        shell::cancel_close(*notice.close_canceller);
        shell::cancel_close(*notice.close_canceller);  // any number of times
    }
}

TEST(DeliverWindowNotice, ListenersRunInOrderAndACancelKeepsTheWindow) {
    FakeRuntime::Options options;
    shell::add_window_listener(options.builder, &first_listener);
    shell::add_window_listener(options.builder, &cancelling_listener);
    auto runtime = FakeRuntime::make(std::move(options));
    const shell::ShellWindow window = *runtime->find_window("main");

    calls.clear();
    shell::WindowNotice close;
    close.kind = shell::WindowNoticeKind::close_requested;
    close.close_canceller = shell::CloseCanceller::listening();
    shell::CloseCanceller kept = *close.close_canceller;
    EXPECT_TRUE(runtime->deliver_window_notice(window, std::move(close)));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "cancelling"}));
    EXPECT_THROW(shell::cancel_close(kept), shell::FatalStop) << "nobody listens afterwards";
}

void record_own_handling_seen(const shell::ShellWindow& window, const shell::WindowNotice&) {
    auto& runtime = static_cast<FakeRuntime&>(*window.app().runtime);
    calls.push_back("listener after " + std::to_string(runtime.own_handling.size()));
}

TEST(DeliverWindowNotice, TheShellsOwnHandlingComesFirstAndMayKeepTheWindow) {
    for (bool page_keeps : {false, true}) {
        FakeRuntime::Options options;
        options.page_keeps_closing_window = page_keeps;
        shell::add_window_listener(options.builder, &record_own_handling_seen);
        auto runtime = FakeRuntime::make(std::move(options));
        calls.clear();
        shell::WindowNotice close;
        close.kind = shell::WindowNoticeKind::close_requested;
        close.close_canceller = shell::CloseCanceller::listening();
        EXPECT_EQ(runtime->deliver_window_notice(*runtime->find_window("main"), std::move(close)),
                  page_keeps);
        EXPECT_EQ(calls, std::vector<std::string>{"listener after 1"});
    }
}

TEST(DeliverWindowNotice, AnUncancelledCloseLetsTheWindowGo) {
    FakeRuntime::Options options;
    shell::add_window_listener(options.builder, &first_listener);
    auto runtime = FakeRuntime::make(std::move(options));
    shell::WindowNotice close;
    close.kind = shell::WindowNoticeKind::close_requested;
    close.close_canceller = shell::CloseCanceller::listening();
    EXPECT_FALSE(runtime->deliver_window_notice(*runtime->find_window("main"), std::move(close)));
}

TEST(WindowRequests, OffTheMainThreadTheyArePostedAndAppliedByTheLoop) {
    FakeRuntime::Options options;
    options.main_thread = false;
    auto runtime = FakeRuntime::make(std::move(options));
    ASSERT_TRUE(shell::show_window(*runtime->find_window("main")));
    EXPECT_TRUE(runtime->requests.empty());
    runtime->drain();
    ASSERT_EQ(runtime->requests.size(), 1u);
    EXPECT_EQ(runtime->requests[0].operation, shell::WindowOperation::show);
}

TEST(Guarded, AStepThatFailsEndsTheLoopWithTheFatalStatusOnEveryBackend) {
    struct Case {
        const char* name;
        std::function<void()> step;
        std::optional<std::int32_t> ended_with;
    };
    const std::vector<Case> cases = {
        {"a step that returns", [] {}, std::nullopt},
        {"a fatal stop", [] { throw shell::FatalStop("stop"); }, 101},
        {"any other exception", [] { throw std::runtime_error("broken"); }, 101},
    };
    for (const Case& c : cases) {
        auto runtime = FakeRuntime::make({});
        runtime->guarded(c.step);
        EXPECT_EQ(runtime->ended_with, c.ended_with) << c.name;
    }
}

TEST(TraySettings, AnImageIsTakenOnlyWhenItsBytesMakeWidthTimesHeightPixels) {
    static const std::uint8_t bytes[16 * 16 * 4] = {};
    struct Case {
        std::size_t count;
        std::uint32_t width;
        std::uint32_t height;
        bool taken;
    };
    const Case cases[] = {{1024, 16, 16, true},
                          {1024, 8, 32, true},
                          {1020, 16, 16, false},
                          {1022, 16, 16, false},
                          {1024, 16, 15, false}};
    for (const Case& c : cases) {
        auto settings =
            shell::set_tray_image(shell::new_tray_settings(),
                                  shell::IconImage::borrowed({bytes, c.count}, c.width, c.height));
        EXPECT_EQ(settings.image.has_value(), c.taken) << c.count;
    }
}

TEST(TraySettings, EveryNewTrayDrawsTheNextNumber) {
    const std::string first = shell::new_tray_settings().id;
    const std::string second = shell::new_tray_settings().id;
    const auto number = [](const std::string& id) {
        return std::stoul(id.substr(id.find('-') + 1));
    };
    EXPECT_EQ(number(second), number(first) + 1);
}

}  // namespace
