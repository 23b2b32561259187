"""Close-to-hide and the tray: the title bar's close button and Alt+F4 hide the window while
the process keeps running; a left click on the tray icon shows it again; a right click opens
the menu and leaves the window as it is; "Exit Quorvane" ends the process with status 0 and
removes the tray icon."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))

import test_arguments
from desktop import Desktop
from fixture import Fixture
from icon_file import ico_image
from program import Program
from quorvane_desktop import QuorvaneDesktop
from steps import main, wait_until

NAME = "close_and_tray"


def body(run):
    args = test_arguments.parse(NAME)
    fixture = Fixture(os.path.join(args.work, "fixture"))
    with Desktop(args.work) as desktop, Program(args.program, desktop, fixture, args.work) as app:
        screen = QuorvaneDesktop(desktop, args.artifacts)

        run.step("the window and the tray icon, showing the window icon, appear")
        window = screen.wait_for_main_window(app)
        screen.wait_viewable(window, True)
        screen.wait_for_tray_icon()
        window_icon = ico_image(os.path.join(args.source, "native", "icons", "icon.ico"), 16)
        wait_until(lambda: screen.tray_shows_icon(window_icon), 10,
                   "the tray icon to show the 16 x 16 window icon")

        run.step("the title bar's close button hides the window")
        desktop.click(*screen.close_button(window))
        screen.wait_viewable(window, False)
        run.check(app.running(), "the process ended when its window was closed")
        run.check(screen.main_window() == window, "the window was destroyed, not hidden")
        run.check(screen.tray_icon() is not None, "the tray icon went away with the window")

        run.step("a left click on the tray icon shows the window again, at its size")
        screen.click_tray(1)
        screen.wait_viewable(window, True)
        screen.wait_for_menu()
        screen.close_menu()
        size = desktop.geometry(window)[2:]
        run.check(size == (800, 600), f"the window came back at {size[0]} x {size[1]}")

        run.step("a window moved by the user comes back where it was")
        before = desktop.geometry(window)[:2]
        desktop.x("xdotool", "windowmove", str(window), "40", "70")
        moved = wait_until(lambda: (lambda at: at if at != before else None)(
            desktop.geometry(window)[:2]), 10, "the window to move")
        desktop.click(*screen.close_button(window))
        screen.wait_viewable(window, False)
        screen.click_tray(1)
        screen.wait_viewable(window, True)
        screen.wait_for_menu()
        screen.close_menu()
        back = desktop.geometry(window)[:2]
        run.check(back == moved, f"the window came back at {back}, it was moved to {moved}")

        run.step("Alt+F4 hides the window")
        desktop.key(window, "alt+F4")
        screen.wait_viewable(window, False)
        run.check(app.running(), "the process ended on Alt+F4")

        run.step("a left click shows it once more, and another leaves it shown")
        for _ in range(2):
            screen.click_tray(1)
            screen.wait_viewable(window, True)
            screen.wait_for_menu()
            screen.close_menu()

        run.step("a right click opens the menu and leaves the shown window shown")
        screen.click_tray(3)
        screen.wait_for_menu()
        run.check(screen.is_viewable(window), "a right click hid the window")
        screen.close_menu()

        run.step("a right click leaves the hidden window hidden")
        desktop.click(*screen.close_button(window))
        screen.wait_viewable(window, False)
        screen.click_tray(3)
        menu = screen.wait_for_menu()
        run.check(not screen.is_viewable(window), "a right click showed the hidden window")

        run.step('"Exit Quorvane" ends the process with status 0 and removes the icon')
        screen.choose_menu_item(menu)
        status = app.wait(15)
        run.check(status is not None, "the process still runs after Exit Quorvane")
        run.check(status == 0, f"exit status {status}, wanted 0")
        wait_until(lambda: not desktop.tray_icons(), 10, "the tray icon to go away")


if __name__ == "__main__":
    main(NAME, 150, body)
