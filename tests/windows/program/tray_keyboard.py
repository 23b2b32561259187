"""quorvane.exe against the fake WebView2 loader, its tray used from the keyboard: the
notification area's keyboard select (Enter or Space on the icon) shows and focuses the hidden
window and opens the menu, as the left click does; its context-menu request (the menu key or
Shift+F10) opens the menu and leaves the window hidden; a cancelled menu hands the keyboard
back to the notification area. The notifications are posted to the tray window as the
notification area sends them; the hand-back is read from the program's own calls in wine's
trace of the notification area."""

import os
import re

import common
import processes
from desktop import Desktop
from fake_hooks import FakeWebView
from steps import main, wait_until
from windows_quorvane import WindowsQuorvane
from wine_desktop import WineQuorvaneDesktop

NAME = "tray_keyboard"
NIM_SETFOCUS = re.compile(r"trace:systray:Shell_NotifyIconW dwMessage = 3,")


def body_of_test(run):
    args = common.parse(NAME)
    fake = FakeWebView(os.path.join(args.work, "hooks"))
    env = {**fake.env(), "WINEDEBUG": "-all,+systray"}
    # Built beside the launcher.
    poster = os.path.join(os.path.dirname(args.launcher), "post_tray_message.exe")

    with Desktop(args.work) as desktop, \
            WindowsQuorvane(args.wine, args.work, args.program, args.loader, args.launcher,
                            desktop, env=env) as app:
        screen = WineQuorvaneDesktop(desktop, args.work)
        alive = app.check_running

        def post(event):
            x, y = screen.tray_icon().centre()
            poster_run = args.wine.start([poster, event, str(x), str(y)],
                                         os.path.join(args.work, f"post-{event}.log"))
            status = processes.wait_for_exit(poster_run, 60)
            if status is None:
                processes.stop(poster_run)
            run.check(status == 0, f"post_tray_message {event} ended with {status}")

        def hand_backs():
            return len(NIM_SETFOCUS.findall(app.output()))

        def wait_for_hand_backs(count):
            wait_until(lambda: hand_backs() >= count, 10, "the keyboard to be handed back")
            run.check(hand_backs() == count, f"{hand_backs()} hand-backs, wanted {count}")

        def hide():
            desktop.click(*screen.close_button(window))
            screen.wait_viewable(window, False)

        run.step("the window and the tray icon appear")
        window = screen.wait_for_main_window(app, 90)
        screen.wait_viewable(window, True, 30)
        fake.wait_for_event("navigation", 60, alive, initiator="host")
        screen.wait_for_tray_icon(30)

        run.step("a keyboard select shows and focuses the hidden window and opens the menu")
        hide()
        focus_moves = len(fake.events("move_focus"))
        post("keyselect")
        screen.wait_viewable(window, True)
        screen.wait_for_menu()
        run.check(len(fake.events("move_focus")) > focus_moves, "the page was not given the focus")

        run.step("Escape closes the menu and hands the keyboard back to the notification area")
        screen.close_menu()
        wait_for_hand_backs(1)

        run.step("a keyboard context-menu request opens the menu; the window stays hidden")
        hide()
        post("contextmenu")
        menu = screen.wait_for_menu()
        run.check(not screen.is_viewable(window), "the context-menu request showed the window")
        # With no window of the program shown, the keyboard is the menu's once it has the focus.
        desktop.x("xdotool", "windowfocus", str(menu))
        screen.close_menu()
        wait_for_hand_backs(2)

        run.step('"Exit Quorvane" from the right click\'s menu ends the process with status 0')
        screen.choose_exit()
        status = app.wait(30)
        run.check(status == 0, f"exit status {status}, wanted 0")
        run.check(hand_backs() == 2, "the chosen entry handed the keyboard back too")


if __name__ == "__main__":
    main(NAME, 240, body_of_test)
