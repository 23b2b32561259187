"""A fatal stop raised inside the event loop, by a window listener, ends the process with
status 101 after the fatal report on standard error, and takes the tray icon with it. Drives
the test-only build whose window listener stops fatally on a close request."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))

import test_arguments
from desktop import Desktop
from fixture import Fixture
from program import Program
from quorvane_desktop import QuorvaneDesktop
from steps import main, wait_until

NAME = "fatal_stop_in_loop"
MESSAGE = b"the test build's window listener stops on every close request"


def body(run):
    args = test_arguments.parse(NAME)
    fixture = Fixture(os.path.join(args.work, "fixture"))
    with Desktop(args.work) as desktop, Program(args.program, desktop, fixture, args.work) as app:
        screen = QuorvaneDesktop(desktop, args.artifacts)

        run.step("the window and the tray icon appear")
        window = screen.wait_for_main_window(app)
        screen.wait_viewable(window, True)
        screen.wait_for_tray_icon()

        run.step("a close request stops the listener fatally: the process ends with 101")
        desktop.click(*screen.close_button(window))
        status = app.wait(15)
        run.check(status is not None, "the process still runs after the fatal stop")
        run.check(status == 101, f"exit status {status}, wanted 101")

        run.step("the fatal report, with the listener's message, ends standard error")
        lines = app.stderr().splitlines()
        run.check(lines[-2:-1] and lines[-2].startswith(b"thread 'main' stopped fatally at "),
                  f"standard error ends with {lines[-2:]}")
        run.check(lines[-1] == MESSAGE, f"the last line is {lines[-1:]}")

        run.step("the tray icon goes away with the process")
        wait_until(lambda: not desktop.tray_icons(), 10, "the tray icon to go away")


if __name__ == "__main__":
    main(NAME, 90, body)
