"""quorvane.exe against the fake WebView2 loader, whose controller request is held back until
the tray icon is in the tray and then fails: the program ends with status 101 and the report
of the web view that cannot be created, and removes its tray icon on the way out. Wine drops
the icon of a window that is destroyed by itself, which Windows does not (the icon stays until
the pointer passes over it), so the removal is read from the program's own calls in wine's
trace of the notification area."""

import os
import re

import common
from desktop import Desktop
from fake_hooks import FakeWebView
from steps import main, wait_until
from windows_quorvane import WindowsQuorvane
from wine_desktop import WineQuorvaneDesktop

NAME = "fatal_stop_after_tray"
FAILURE = "0x80004005"
NIM_DELETE = re.compile(r"trace:systray:Shell_NotifyIconW dwMessage = 2,")


def body_of_test(run):
    args = common.parse(NAME)
    fake = FakeWebView(os.path.join(args.work, "hooks"))
    env = {**fake.env(), "QUORVANE_FAKE_WEBVIEW_HOLD_CONTROLLER": "1", "WINEDEBUG": "-all,+systray"}

    with Desktop(args.work) as desktop, \
            WindowsQuorvane(args.wine, args.work, args.program, args.loader, args.launcher,
                            desktop, env=env) as app:
        screen = WineQuorvaneDesktop(desktop, args.work)

        run.step("the tray icon is in the tray while the web view is still being made")
        fake.wait_for_event("controller_held", 90, app.check_running)
        screen.wait_for_tray_icon(60)

        run.step("the web view cannot be made: the program ends with status 101")
        released = fake.release_controller(FAILURE, check=app.check_running)
        run.check(released["held"], f"no controller request was held: {released}")
        status = app.wait(30)
        run.check(status == 101, f"exit status {status}, wanted 101: {app.output()[-2000:]}")
        run.check("cannot be created (HRESULT 0x80004005)" in app.output(),
                  f"the report does not name the failure: {app.output()[-2000:]}")

        run.step("the program removed its tray icon before it ended")
        run.check(NIM_DELETE.search(app.output()), "the program never asked to delete its icon")
        wait_until(lambda: not desktop.tray_icons(), 15, "the tray icon to go away")


if __name__ == "__main__":
    main(NAME, 150, body_of_test)
