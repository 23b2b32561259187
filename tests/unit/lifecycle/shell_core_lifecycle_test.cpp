#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_runtime.hpp"
#include "page_events.hpp"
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

void record_deliveries_seen(const shell::ShellWindow& window, const shell::WindowNotice&) {
    const auto& runtime = static_cast<const FakeRuntime&>(*window.app().runtime);
    calls.push_back("listener after " + std::to_string(runtime.delivered().size()));
}

// A page that listens for its window's close requests is told of one before any listener
// runs, and the shell keeps the window for it to decide.
TEST(DeliverWindowNotice, TheShellTellsAListeningPageFirstAndKeepsItsWindow) {
    struct Case {
        const char* name;
        std::optional<std::string> page_listens_for;
        bool page_closed;
        shell::WindowNoticeKind kind;
        bool kept;
    };
    using shell::WindowNoticeKind;
    const std::string close_event(shell::close_requested_event);
    const Case cases[] = {
        {"a page that listens", close_event, false, WindowNoticeKind::close_requested, true},
        {"no page listening", std::nullopt, false, WindowNoticeKind::close_requested, false},
        {"a page listening to another event", "quorvane://other", false,
         WindowNoticeKind::close_requested, false},
        {"a page that has gone", close_event, true, WindowNoticeKind::close_requested, false},
        {"a notice other than a close", close_event, false, WindowNoticeKind::resized, false},
    };
    for (const Case& c : cases) {
        FakeRuntime::Options options;
        shell::add_window_listener(options.builder, &record_deliveries_seen);
        auto runtime = FakeRuntime::make(std::move(options));
        if (c.page_listens_for) {
            runtime->page_listens_for(*c.page_listens_for, 9);
        }
        if (c.page_closed) {
            runtime->close_page();
        }
        calls.clear();
        shell::WindowNotice notice;
        notice.kind = c.kind;
        notice.close_canceller = shell::CloseCanceller::listening();
        EXPECT_EQ(runtime->deliver_window_notice(*runtime->find_window("main"), std::move(notice)),
                  c.kept)
            << c.name;
        const std::size_t told = c.kept ? 1 : 0;
        EXPECT_EQ(calls, std::vector<std::string>{"listener after " + std::to_string(told)})
            << c.name;
        ASSERT_EQ(runtime->delivered().size(), told) << c.name;
        if (c.kept) {
            EXPECT_EQ(runtime->delivered()[0].handler, 9u);
            EXPECT_EQ(runtime->delivered()[0].event["event"], close_event);
            EXPECT_EQ(runtime->delivered()[0].event["payload"], nullptr);
        }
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
    auto runtime = FakeRuntime::make({});
    const shell::ShellWindow window = *runtime->find_window("main");
    ASSERT_TRUE(off_the_main_thread([&] { return shell::show_window(window); }));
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
