"""The window "Quorvane" appears at 800 x 600 with its icon and the page (kept as the
artifact window.png); a real click on the junk button empties the fixture folders, has the
stand-in powershell empty the recycle bin and turns the status line to the success colour;
a click on the RAM button trims the holder process in the program's PID namespace, leaves one
outside it alone, and answers too; a hidden and re-shown window keeps that last answer;
"Exit Quorvane" ends the process with status 0."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))

import quorvane_page as page
import test_arguments
from desktop import Desktop
from fixture import Fixture
from icon_file import check_icon
from image import hex_colour
from program import Program
from quorvane_desktop import QuorvaneDesktop
from ram_fixture import OutsideHolder, RamHolder
from steps import main, wait_until

NAME = "page_and_buttons"
RECYCLE_BIN_ARGUMENTS = ["-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                         "Clear-RecycleBin -Force -ErrorAction SilentlyContinue"]


def check_page_look(run, image):
    """What the screenshot must show beyond the gradient: the three discs, the frosted panel
    with the ready text, and the two emoji of the buttons drawn in colour."""
    for name, colour in (("teal", "#00ffcc"), ("magenta", "#ff007f"), ("yellow", "#ffcc00")):
        near = len(image.matching(hex_colour(colour), 50))
        run.check(near >= 500, f"the {name} disc does not show ({near} pixels near {colour})")
    status = page.StatusLine(image)
    run.check(status.is_ready_text(), f"the ready text is not shown: {status.describe()}")
    broom = [p for p in (image.pixel(x, y) for y in range(326, 352) for x in range(228, 254))
             if p[0] > 190 and 120 <= p[1] <= 230 and p[2] < 150]
    run.check(len(broom) >= 8, "the broom emoji is not drawn in colour")
    rocket = [p for p in (image.pixel(x, y) for y in range(326, 352) for x in range(433, 459))
              if p[0] < 210 and p[1] > 140 and p[2] > 140]
    run.check(len(rocket) >= 8, "the rocket emoji is not drawn in colour")


def status_when(screen, window, wanted, what, timeout=30):
    """The status line once it reads as wanted(status) says."""

    def read():
        status = page.StatusLine(screen.window_image(window))
        return status if wanted(status) else None

    return wait_until(read, timeout, what)


def settled_status_when(screen, window, wanted, what, timeout=30):
    """The status line once it reads as wanted and two frames in a row show the same text, so
    a frame caught while the page was still painting is not taken for the answer."""

    previous = []

    def read():
        status = page.StatusLine(screen.window_image(window))
        if not wanted(status):
            previous.clear()
            return None
        settled = previous and status.same_text_as(previous[0])
        previous[:] = [status]
        return status if settled else None

    return wait_until(read, timeout, what)


def body(run):
    args = test_arguments.parse(NAME)
    fixture = Fixture(os.path.join(args.work, "fixture"))
    fixture.fill_junk()
    fixture.hold_powershell()
    ram = RamHolder(os.path.join(args.work, "ram"), "inside")
    with OutsideHolder(RamHolder(os.path.join(args.work, "ram"), "outside")) as other, \
            Desktop(args.work) as desktop, \
            Program(args.program, desktop, fixture, args.work, companions=[ram.command]) as app:
        screen = QuorvaneDesktop(desktop, args.artifacts)

        run.step('the window "Quorvane" appears at 800 x 600 with its icon')
        window = screen.wait_for_main_window(app)
        screen.wait_viewable(window, True)
        size = desktop.geometry(window)[2:]
        run.check(size == (800, 600), f"the window is {size[0]} x {size[1]}")
        check_icon(run, desktop, window,
                   os.path.join(args.source, "native", "icons", "icon.ico"))
        screen.wait_for_tray_icon()

        run.step("the page is painted, and its screenshot kept as window.png")
        wait_until(lambda: page.shows_gradient(screen.window_image(window)), 30,
                   "the page's gradient")
        status_when(screen, window, page.StatusLine.is_ready_text, "the ready status line")
        desktop.move_pointer_away()
        check_page_look(run, screen.window_image(window, "window.png"))

        run.step("a click on the junk button empties the fixture folders")
        ready = page.StatusLine(screen.window_image(window))
        screen.click_in_window(window, *ready.button_centre(page.JUNK_BUTTON_X))
        wait_until(fixture.powershell_arguments, 30, "the recycle-bin step to start powershell")
        run.check(fixture.junk_left() == [], f"left in the junk folders: {fixture.junk_left()}")
        run.check(all(os.path.isdir(folder) for folder in fixture.junk_folders),
                  "a junk folder itself was removed")
        run.check(fixture.powershell_arguments() == RECYCLE_BIN_ARGUMENTS,
                  f"powershell got {fixture.powershell_arguments()}")

        run.step("no answer shows while powershell runs")
        status = page.StatusLine(screen.window_image(window))
        run.check(not status.is_answer(), f"an answer before powershell ended: {status.describe()}")

        run.step("when powershell ends, the status line turns to the success colour")
        fixture.release_powershell()
        junk_answer = status_when(screen, window, page.StatusLine.is_answer,
                                  "the junk cleaner's answer")

        run.step("a click on the RAM button trims the holder in the program's namespace, "
                 "not the one outside, and answers")
        for holder in (ram, other):
            wait_until(lambda: (holder.resident_kb() or 0) >= 48 * 1024, 20,
                       f"{holder.report} to show 64 MiB resident")
        screen.click_in_window(window, *junk_answer.button_centre(page.RAM_BUTTON_X))
        wait_until(lambda: ram.resident_kb() < 16 * 1024, 30,
                   "the inside holder's resident file pages to be released")
        last_answer = settled_status_when(
            screen, window, lambda s: s.is_answer() and not s.same_text_as(junk_answer),
            "the RAM cleaner's answer")
        screen.window_image(window, "window-after-ram.png")
        outside = other.resident_kb()
        run.check(outside >= 48 * 1024,
                  f"a process outside the program's namespace was trimmed to {outside} kB")

        run.step("the close button hides the window; a left click on the tray shows it again "
                 "with its last status line")
        desktop.click(*screen.close_button(window))
        screen.wait_viewable(window, False)
        run.check(app.running(), "the process ended when its window was closed")
        screen.click_tray(1)
        screen.wait_viewable(window, True)
        screen.wait_for_menu()
        screen.close_menu()
        desktop.move_pointer_away()
        shown = status_when(screen, window, lambda s: s.colour, "the status line", 10)
        run.check(shown.same_text_as(last_answer),
                  f"the status line changed: {shown.describe()}, was {last_answer.describe()}")

        run.step('"Exit Quorvane" ends the process with status 0')
        screen.choose_exit()
        status = app.wait(15)
        run.check(status == 0, f"exit status {status}, wanted 0")


if __name__ == "__main__":
    main(NAME, 200, body)
