"""Arguments on the command line change nothing, not even those GTK would read: the program
starts as without them, shows its window at 800 x 600 with the page and its tray icon, and
ends with status 0 through "Exit Quorvane"."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))

import quorvane_page as page
import test_arguments
from desktop import Desktop
from fixture import Fixture
from program import Program
from quorvane_desktop import QuorvaneDesktop
from steps import main, wait_until

NAME = "arguments"
ARGUMENTS = ["--display=:12345", "--name=Other", "--class=Other", "--help", "--version",
             "index.html", "C:\\Windows", ""]


def body(run):
    args = test_arguments.parse(NAME)
    fixture = Fixture(os.path.join(args.work, "fixture"))
    with Desktop(args.work) as desktop, \
            Program(args.program, desktop, fixture, args.work, ARGUMENTS) as app:
        screen = QuorvaneDesktop(desktop, args.artifacts)

        run.step("the window appears at 800 x 600 on the test's display")
        window = screen.wait_for_main_window(app)
        screen.wait_viewable(window, True)
        size = desktop.geometry(window)[2:]
        run.check(size == (800, 600), f"the window is {size[0]} x {size[1]}")
        wm_class = desktop.x("xprop", "-id", str(window), "WM_CLASS")
        run.check("Other" not in wm_class, f"an argument renamed the window: {wm_class}")

        run.step("the page is painted and the tray icon is there")
        wait_until(lambda: page.shows_gradient(screen.window_image(window)), 30,
                   "the page's gradient")
        screen.wait_for_tray_icon()

        run.step('"Exit Quorvane" ends the process with status 0')
        screen.choose_exit()
        status = app.wait(15)
        run.check(status == 0, f"exit status {status}, wanted 0")


if __name__ == "__main__":
    main(NAME, 120, body)
