#include <unistd.h>

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "fake_runtime.hpp"
#include "lifecycle_handlers.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/shell_tray.hpp"

namespace {

using shell::ButtonState;
using shell::MouseButton;
using shell::TrayEventKind;
using shell::WindowOperation;

const std::array<std::uint8_t, 16 * 16 * 4> icon_pixels{};

FakeRuntime::Options with_icon() {
    FakeRuntime::Options options;
    options.icon = shell::IconImage::borrowed(icon_pixels, 16, 16);
    return options;
}

shell::TrayMouseEvent left_release(std::string tray_id) {
    shell::TrayMouseEvent event;
    event.kind = TrayEventKind::click;
    event.button = MouseButton::left;
    event.state = ButtonState::up;
    event.tray_id = std::move(tray_id);
    return event;
}

TEST(HandleMenuChoice, OnlyTheExactIdQuitPostsAnExitThatRunsLater) {
    struct Case {
        std::string id;
        bool quits;
    };
    const Case cases[] = {{"quit", true},   {"Quit", false}, {"qui", false},
                          {"quit ", false}, {"", false},     {std::string("quit\0", 5), false}};
    for (const Case& c : cases) {
        auto runtime = FakeRuntime::make({});
        native::handle_menu_choice(shell::ShellHandle{runtime}, shell::MenuChoice{c.id});
        EXPECT_FALSE(runtime->ended_with) << "handled inside the post for id '" << c.id << "'";
        EXPECT_EQ(runtime->queue().has_pending(), c.quits) << c.id;
        runtime->drain();
        EXPECT_EQ(runtime->ended_with, c.quits ? std::optional<std::int32_t>(0) : std::nullopt)
            << c.id;
    }
}

TEST(HandleMenuChoiceDeathTest, AnUnreachableLoopReleasesTheShellAndExitsWithZero) {
    FakeRuntime::Options options;
    options.loop_reachable = false;
    auto runtime = FakeRuntime::make(std::move(options));
    EXPECT_EXIT(native::handle_menu_choice(shell::ShellHandle{runtime}, shell::MenuChoice{"quit"}),
                testing::ExitedWithCode(0), "platform resources released");
}

TEST(HandleTrayEvent, OnlyALeftButtonReleaseShowsThenFocusesTheWindow) {
    struct Case {
        TrayEventKind kind;
        std::optional<MouseButton> button;
        std::optional<ButtonState> state;
        bool shows;
    };
    const Case cases[] = {
        {TrayEventKind::click, MouseButton::left, ButtonState::up, true},
        {TrayEventKind::click, MouseButton::left, ButtonState::down, false},
        {TrayEventKind::double_click, MouseButton::left, std::nullopt, false},
        {TrayEventKind::click, MouseButton::right, ButtonState::up, false},
        {TrayEventKind::click, MouseButton::middle, ButtonState::up, false},
        {TrayEventKind::enter, std::nullopt, std::nullopt, false},
        {TrayEventKind::move, std::nullopt, std::nullopt, false},
        {TrayEventKind::leave, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        auto runtime = FakeRuntime::make({});
        shell::TrayMouseEvent event;
        event.kind = c.kind;
        event.button = c.button;
        event.state = c.state;
        event.tray_id = "1-1";
        native::handle_tray_event(shell::ShellTray(shell::ShellHandle{runtime}, "1-1"), event);
        if (c.shows) {
            ASSERT_EQ(runtime->requests.size(), 2u);
            EXPECT_EQ(runtime->requests[0].operation, WindowOperation::show);
            EXPECT_EQ(runtime->requests[1].operation, WindowOperation::set_focus);
            EXPECT_EQ(runtime->requests[0].window_id, 7u);
        } else {
            EXPECT_TRUE(runtime->requests.empty()) << static_cast<int>(c.kind);
        }
    }
}

TEST(HandleTrayEvent, WithoutTheWindowNothingHappens) {
    FakeRuntime::Options options;
    options.has_window = false;
    auto runtime = FakeRuntime::make(std::move(options));
    native::handle_tray_event(shell::ShellTray(shell::ShellHandle{runtime}, "1-1"),
                              left_release("1-1"));
    EXPECT_TRUE(runtime->requests.empty());
}

shell::ShellWindow main_window(const std::shared_ptr<FakeRuntime>& runtime) {
    return *runtime->find_window("main");
}

TEST(HandleWindowEvent, ACloseRequestHidesTheWindowAndCancelsTheClose) {
    auto runtime = FakeRuntime::make({});
    shell::WindowNotice notice;
    notice.kind = shell::WindowNoticeKind::close_requested;
    notice.close_canceller = shell::CloseCanceller::listening();
    native::handle_window_event(main_window(runtime), notice);
    ASSERT_EQ(runtime->requests.size(), 1u);
    EXPECT_EQ(runtime->requests[0].operation, WindowOperation::hide);
    EXPECT_TRUE(notice.close_canceller->finish());
}

TEST(HandleWindowEvent, OtherNoticesChangeNothing) {
    using shell::WindowNoticeKind;
    for (auto kind :
         {WindowNoticeKind::resized, WindowNoticeKind::moved, WindowNoticeKind::destroyed,
          WindowNoticeKind::focus_changed, WindowNoticeKind::scale_factor_changed,
          WindowNoticeKind::theme_changed, WindowNoticeKind::drag_enter,
          WindowNoticeKind::drag_over, WindowNoticeKind::drag_drop, WindowNoticeKind::drag_leave}) {
        auto runtime = FakeRuntime::make({});
        shell::WindowNotice notice;
        notice.kind = kind;
        native::handle_window_event(main_window(runtime), notice);
        EXPECT_TRUE(runtime->requests.empty()) << static_cast<int>(kind);
    }
}

TEST(HandleWindowEvent, AHideThatFailsIsAFatalStopBeforeTheCancel) {
    FakeRuntime::Options options;
    options.loop_reachable = false;
    auto runtime = FakeRuntime::make(std::move(options));
    shell::WindowNotice notice;
    notice.kind = shell::WindowNoticeKind::close_requested;
    notice.close_canceller = shell::CloseCanceller::listening();
    // Off the main thread the request is posted, and the loop cannot take it.
    EXPECT_THROW(
        off_the_main_thread([&] { native::handle_window_event(main_window(runtime), notice); }),
        shell::FatalStop);
    EXPECT_FALSE(notice.close_canceller->finish());
}

TEST(SetUpTray, AddsOneIconWithTheWindowIconTooltipAndOneEntryMenu) {
    auto runtime = FakeRuntime::make(with_icon());
    shell::ShellApp app(runtime);
    ASSERT_TRUE(native::set_up_tray(app));

    ASSERT_EQ(runtime->trays.size(), 1u);
    const shell::TraySettings& tray = runtime->trays[0];
    EXPECT_EQ(tray.id.rfind(std::to_string(getpid()) + "-", 0), 0u) << tray.id;
    EXPECT_EQ(tray.tooltip, "Quorvane");
    ASSERT_TRUE(tray.image);
    EXPECT_EQ(tray.image->pixels().data(), icon_pixels.data()) << "the copy stays a view";
    EXPECT_TRUE(tray.menu_on_left_click);
    EXPECT_TRUE(tray.menu_on_right_click);
    ASSERT_TRUE(tray.menu);
    ASSERT_EQ(tray.menu->entries.size(), 1u);
    const shell::MenuEntryData& entry = *tray.menu->entries[0].data;
    EXPECT_EQ(entry.id, "quit");
    EXPECT_EQ(entry.text, "Exit Quorvane");
    EXPECT_TRUE(entry.enabled);
    EXPECT_FALSE(entry.accelerator);
    EXPECT_EQ(tray.menu_handler, &native::handle_menu_choice);
    EXPECT_EQ(tray.tray_handler, &native::handle_tray_event);

    // The menu handler is now an application-wide listener, the tray handler filed by id.
    runtime->dispatch_menu_choice("quit");
    runtime->drain();
    EXPECT_EQ(runtime->ended_with, 0);
    runtime->dispatch_tray_event(left_release(tray.id));
    EXPECT_EQ(runtime->requests.size(), 2u);
}

TEST(SetUpTray, WithoutAWindowIconItStopsFatallyBeforeAnyTray) {
    auto runtime = FakeRuntime::make({});
    shell::ShellApp app(runtime);
    EXPECT_THROW(native::set_up_tray(app), shell::FatalStop);
    EXPECT_TRUE(runtime->trays.empty());
}

TEST(SetUpTray, AFailedAddTrayIsReturnedAndMadeFatalByTheShell) {
    FakeRuntime::Options options = with_icon();
    options.tray_failure = "no tray window";
    options.builder.setup_step = &native::set_up_tray;
    auto runtime = FakeRuntime::make(std::move(options));
    shell::ShellApp app(runtime);
    try {
        runtime->run_setup_step(app);
        FAIL() << "no fatal stop";
    } catch (const shell::FatalStop& stop) {
        EXPECT_EQ(stop.message(),
                  "Failed to setup app: error encountered during setup hook: no tray window");
    }
}

}  // namespace
