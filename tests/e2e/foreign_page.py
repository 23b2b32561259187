"""A page that is not the program's own gets nothing: an address of a local web server (on
the loopback, at a port the test's server chose) dropped onto the window is refused, so that
server is never asked for the page, no script of it runs, no bridge or bridge key reaches
it and the junk folders stay full; the window keeps showing the program's page. Before the
refusal, the dropped address of the program's own page is followed, which shows that drops
reach the web view."""

import http.server
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))

import processes
import quorvane_page as page
import test_arguments
from desktop import Desktop
from fixture import Fixture
from program import Program
from quorvane_desktop import QuorvaneDesktop
from steps import StepFailed, main, wait_until

NAME = "foreign_page"
DRAG_TITLE = "quorvane-test-drag-source"

# The foreign page reports back what it found and tries the command a page with the bridge
# could run.
FOREIGN_PAGE = b"""<!DOCTYPE html><html><body><script>
const internals = window.__QUORVANE_INTERNALS__;
const report = "/ran?bridge=" + typeof window.__QUORVANE__ + "&internals=" + typeof internals;
new Image().src = report;
if (window.__QUORVANE__) {
    window.__QUORVANE__.core.invoke("clean_junk_files").then((a) => { new Image().src = "/answered"; });
}
</script></body></html>"""

# A drag source of its own on the test's display: a window whose one button drags the
# address given on the command line as text/uri-list. GTK's Python binding is Debian's, so it
# runs under the system interpreter.
DRAG_SOURCE = r"""
import sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk
window = Gtk.Window(title=sys.argv[2])
window.set_default_size(160, 80)
button = Gtk.Button(label="drag")
button.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.LINK)
button.drag_source_add_uri_targets()
button.connect("drag-data-get", lambda w, c, data, i, t: data.set_uris([sys.argv[1]]))
window.add(button)
window.connect("destroy", Gtk.main_quit)
window.move(1050, 600)
window.show_all()
Gtk.main()
"""


class ForeignServer:
    """A web server on the loopback at a free port; it records every path it is asked for."""

    def __init__(self):
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append(self.path)
                body = FOREIGN_PAGE if self.path.startswith("/attack") else b""
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        return False


class DragSource:
    def __init__(self, desktop, work, uri):
        script = os.path.join(work, "drag_source.py")
        with open(script, "w") as out:
            out.write(DRAG_SOURCE)
        self.argv = ["/usr/bin/python3", script, uri, DRAG_TITLE]
        self.env = dict(os.environ, **desktop.env(), GDK_BACKEND="x11", NO_AT_BRIDGE="1")
        self.desktop = desktop
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(self.argv, env=self.env, stdin=subprocess.DEVNULL,
                                        preexec_fn=processes.die_with_test)
        return self

    def __exit__(self, *exc):
        processes.stop(self.process)
        return False

    def window(self):
        out = self.desktop.x("xdotool", "search", "--onlyvisible", "--name", DRAG_TITLE,
                             check=False)
        ids = [int(line) for line in out.split()]
        return ids[0] if ids else None

    def drag_to(self, x, y):
        """Presses on the source's button, moves in small steps to (x, y) and lets go."""
        window = wait_until(self.window, 15, "the drag source's window")
        left, top, width, height = self.desktop.geometry(window)
        start_x, start_y = left + width // 2, top + height // 2
        self.desktop.x("xdotool", "mousemove", str(start_x), str(start_y))
        time.sleep(0.3)
        self.desktop.x("xdotool", "mousedown", "1")
        steps = 25
        for i in range(1, steps + 1):
            self.desktop.x("xdotool", "mousemove", str(start_x + (x - start_x) * i // steps),
                           str(start_y + (y - start_y) * i // steps))
            time.sleep(0.04)
        time.sleep(0.5)
        self.desktop.x("xdotool", "mousemove", str(x + 2), str(y + 2))
        time.sleep(0.5)
        self.desktop.x("xdotool", "mouseup", "1")


def refusals(app, uri):
    return f"navigation refused: {uri} is not".encode() in app.stderr()


def body(run):
    args = test_arguments.parse(NAME)
    fixture = Fixture(os.path.join(args.work, "fixture"))
    fixture.fill_junk()
    with ForeignServer() as server, Desktop(args.work) as desktop, \
            Program(args.program, desktop, fixture, args.work) as app:
        screen = QuorvaneDesktop(desktop, args.artifacts)
        foreign = f"http://127.0.0.1:{server.port}/attack.html"

        run.step("the window shows the program's page")
        window = screen.wait_for_main_window(app)
        screen.wait_viewable(window, True)
        wait_until(lambda: page.shows_gradient(screen.window_image(window)), 30,
                   "the page's gradient")
        wait_until(lambda: page.StatusLine(screen.window_image(window)).is_ready_text(), 30,
                   "the ready status line")
        left, top, width, height = desktop.geometry(window)
        target = (left + width // 2, top + 120)

        run.step("a dropped address of the program's own page is followed: the page loads anew")
        ready = page.StatusLine(screen.window_image(window))
        screen.click_in_window(window, *ready.button_centre(page.RAM_BUTTON_X))
        wait_until(lambda: page.StatusLine(screen.window_image(window)).is_answer(), 30,
                   "the RAM cleaner's answer")
        own = "quorvane://localhost/index.html?dropped"
        with DragSource(desktop, args.work, own) as source:
            source.drag_to(*target)
            wait_until(lambda: page.StatusLine(screen.window_image(window)).is_ready_text(), 20,
                       "the ready status line of the page loaded anew")
        run.check(not refusals(app, own), "the program's own page was refused")

        run.step("the dropped address of a local web server's page is refused")
        with DragSource(desktop, args.work, foreign) as source:
            source.drag_to(*target)
            wait_until(lambda: refusals(app, foreign) or server.requests, 20,
                       "the drop to be refused or followed")
        time.sleep(2)
        run.check(server.requests == [],
                  f"the foreign server was asked for {server.requests}")
        run.check(refusals(app, foreign), "the program did not report the refused navigation")
        run.check(fixture.junk_left() != [], "the junk folders were emptied")
        app.check_running()
        status = page.StatusLine(screen.window_image(window, "after-foreign-drop.png"))
        run.check(status.is_ready_text(), f"the window left the page: {status.describe()}")


if __name__ == "__main__":
    main(NAME, 150, body)
