"""A context that cannot be built ends the process with status 101, the context-failure line
last on standard error and no window or tray icon ever shown; arguments change nothing.
Drives the test-only build whose context always stops fatally."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))

import test_arguments
from desktop import Desktop
from fixture import Fixture
from program import Program
from quorvane_desktop import QuorvaneDesktop
from steps import main

NAME = "failure_exits"
CONTEXT_FAILURE_LINE = b"the generated application context failed fatally during its creation"
CASES = [
    ("no arguments", []),
    ("arguments", ["--display=:12345", "--help", "index.html", "--gtk-debug=all"]),
]


def body(run):
    args = test_arguments.parse(NAME)
    with Desktop(args.work) as desktop:
        screen = QuorvaneDesktop(desktop, args.artifacts)
        for case, arguments in CASES:
            run.step(f"{case}: the failing context ends the process with status 101")
            work = os.path.join(args.work, case.replace(" ", "_"))
            os.makedirs(work, exist_ok=True)
            fixture = Fixture(os.path.join(work, "fixture"))
            with Program(args.program, desktop, fixture, work, arguments) as app:
                deadline = time.monotonic() + 30
                while app.running() and time.monotonic() < deadline:
                    run.check(screen.main_window() is None, "a window was shown")
                    run.check(not desktop.tray_icons(), "a tray icon was shown")
                    time.sleep(0.05)
                status = app.wait(1)
            run.check(status == 101, f"exit status {status}, wanted 101")

            run.step(f"{case}: the context-failure line is the last on standard error")
            lines = app.stderr().splitlines()
            run.check(lines and lines[-1] == CONTEXT_FAILURE_LINE,
                      f"standard error ends with {lines[-1:]}")
            run.check(app.stderr().endswith(b"\n"), "the context-failure line has no line feed")
            run.check(len(lines) >= 2, "no report of the fatal stop before the line")


if __name__ == "__main__":
    main(NAME, 120, body)
