"""Which tray mouse actions open the menu, and the window's state through hide and show: the
left button acts only on its release, the middle button and pointer movement do nothing; a
window that was maximised or minimised when it was hidden comes back so, and a minimised
window stays minimised under a left click; after the tray host restarts the icon is back with
the window icon and still shows the window."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))

import test_arguments
import window_manager
from desktop import Desktop
from fixture import Fixture
from icon_file import ico_image
from program import Program
from quorvane_desktop import QuorvaneDesktop
from steps import main, wait_until

NAME = "tray_buttons_and_window_states"
MAXIMISED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
# How long an action is watched for an effect that must not come.
QUIET_SECONDS = 1.0


def stays(run, condition, what):
    """Checks that condition holds throughout the quiet time."""
    deadline = time.monotonic() + QUIET_SECONDS
    while time.monotonic() < deadline:
        run.check(condition(), what)
        time.sleep(0.1)


def body(run):
    args = test_arguments.parse(NAME)
    fixture = Fixture(os.path.join(args.work, "fixture"))
    with Desktop(args.work) as desktop, Program(args.program, desktop, fixture, args.work) as app:
        screen = QuorvaneDesktop(desktop, args.artifacts)

        def hide(by_keyboard=False):
            if by_keyboard:
                desktop.key(window, "alt+F4")
            else:
                desktop.click(*screen.close_button(window))
            screen.wait_viewable(window, False)

        def show_through_tray():
            screen.click_tray(1)
            screen.wait_viewable(window, True)
            screen.wait_for_menu()
            screen.close_menu()

        def nothing_opens_and_window_stays_hidden(what):
            stays(run, lambda: not desktop.open_popup_menus(), f"{what} opened a menu")
            run.check(not screen.is_viewable(window), f"{what} showed the window")

        run.step("the window and the tray icon appear")
        window = screen.wait_for_main_window(app)
        screen.wait_viewable(window, True)
        screen.wait_for_tray_icon()

        run.step("pressing the left button on the tray icon changes nothing until its release")
        hide()
        desktop.move_pointer(*screen.tray_icon().centre())
        desktop.x("xdotool", "mousedown", "1")
        nothing_opens_and_window_stays_hidden("a left-button press")
        desktop.x("xdotool", "mouseup", "1")
        screen.wait_viewable(window, True)
        screen.wait_for_menu()
        screen.close_menu()

        run.step("a middle click and moving the pointer over the icon change nothing")
        hide()
        screen.click_tray(2)
        nothing_opens_and_window_stays_hidden("a middle click")
        icon = screen.tray_icon()
        for dx, dy in ((-6, -6), (6, -6), (6, 6), (-6, 6)):
            desktop.move_pointer(icon.centre()[0] + dx, icon.centre()[1] + dy)
        desktop.move_pointer_away()
        nothing_opens_and_window_stays_hidden("pointer movement over the icon")

        run.step("a window maximised when it was hidden comes back maximised")
        show_through_tray()
        window_manager.maximise(desktop.display, window)
        wait_until(lambda: MAXIMISED <= desktop.net_wm_state(window), 10,
                   "the window to be maximised")
        # The maximised title bar's close button lies under the tray host's panel.
        hide(by_keyboard=True)
        show_through_tray()
        state = desktop.net_wm_state(window)
        run.check(MAXIMISED <= state, f"the window came back as {sorted(state)}")

        run.step("a minimised window stays minimised under a left click")
        desktop.x("xdotool", "windowminimize", str(window))
        wait_until(lambda: desktop.wm_state(window) == "Iconic", 10,
                   "the window to be minimised")
        screen.click_tray(1)
        screen.wait_for_menu()
        screen.close_menu()
        run.check(desktop.wm_state(window) == "Iconic",
                  f"the window is {desktop.wm_state(window)} after a left click, not minimised")

        run.step("a window minimised when it was hidden comes back minimised")
        window_manager.request_close(desktop.display, window)
        wait_until(lambda: desktop.wm_state(window) == "Withdrawn", 10,
                   "the minimised window to be hidden")
        run.check(app.running(), "the process ended when its minimised window was closed")
        screen.click_tray(1)
        screen.wait_for_menu()
        screen.close_menu()
        wait_until(lambda: desktop.wm_state(window) != "Withdrawn", 10,
                   "the window to come back")
        run.check(desktop.wm_state(window) == "Iconic",
                  f"the window came back {desktop.wm_state(window)}, not minimised")
        run.check(not screen.is_viewable(window), "the minimised window came back viewable")

        run.step("after the tray host restarts, the icon is back with the window icon")
        desktop.x("xdotool", "windowactivate", str(window))
        screen.wait_viewable(window, True)
        desktop.restart_tray_host()
        screen.wait_for_tray_icon()
        window_icon = ico_image(os.path.join(args.source, "native", "icons", "icon.ico"), 16)
        wait_until(lambda: screen.tray_shows_icon(window_icon), 10,
                   "the tray icon to show the 16 x 16 window icon")

        run.step("the icon in the new tray host still shows the hidden window")
        hide(by_keyboard=True)
        show_through_tray()

        run.step('"Exit Quorvane" ends the process with status 0')
        screen.choose_exit()
        status = app.wait(15)
        run.check(status == 0, f"exit status {status}, wanted 0")


if __name__ == "__main__":
    main(NAME, 180, body)
