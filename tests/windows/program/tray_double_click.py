"""quorvane.exe against the fake WebView2 loader, its tray icon docked at the top or the bottom
of the screen: a click on the icon opens the menu beside the icon, towards the middle of the
screen, and never over it; so a double click leaves the program running, where a menu over the
icon would take the second click on "Exit Quorvane". The second click, outside the menu,
closes it. Wine's notification area does not tell where the icon is, so the menu's place is the
program's own choice around the cursor. One edge a run (--case)."""

import os

import common
from fake_hooks import FakeWebView
from steps import main
from wine_desktop import WineQuorvaneDesktop

NAME = "tray_double_click"
# How far from the icon the menu may open and still be beside it.
NEAR = 40
SETTLE_SECONDS = 2


def overlaps(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def close_menu_if_open(desktop, screen):
    """Escape closes the menu once it has the keyboard, which the window manager may not have
    given it yet on a loaded machine: the test gives it."""
    menus = screen.open_menus()
    if menus:
        desktop.x("xdotool", "windowfocus", str(menus[0]), check=False)
        screen.close_menu()


def body_of_test(run):
    args = common.parse(NAME)
    edge = args.case
    fake = FakeWebView(os.path.join(args.work, "hooks"))
    with common.program_on_fixture(args, f"{NAME}.{edge}", fake,
                                   tray_edge=edge) as (_, desktop, app):
        screen = WineQuorvaneDesktop(desktop, args.work)
        alive = app.check_running

        run.step(f"the window and the tray icon appear, the tray at the {edge}")
        window = screen.wait_for_main_window(app, 90)
        screen.wait_viewable(window, True, 30)
        fake.wait_for_event("navigation", 60, alive, initiator="host")
        icon = screen.wait_for_tray_icon(30)
        icon_box = (icon.x, icon.y, icon.width, icon.height)

        run.step("a click on the icon opens one menu beside the icon, not over it")
        desktop.click(*icon.centre())
        menu = screen.wait_for_menu()
        menu_box = desktop.geometry(menu)
        run.check(not overlaps(menu_box, icon_box),
                  f"the menu {menu_box} covers the icon {icon_box}")
        menu_top, menu_bottom = menu_box[1], menu_box[1] + menu_box[3]
        icon_top, icon_bottom = icon_box[1], icon_box[1] + icon_box[3]
        if edge == "top":
            run.check(icon_bottom <= menu_top <= icon_bottom + NEAR,
                      f"the menu {menu_box} is not just below the icon {icon_box}")
        else:
            run.check(icon_top - NEAR <= menu_bottom <= icon_top,
                      f"the menu {menu_box} is not just above the icon {icon_box}")
        close_menu_if_open(desktop, screen)

        run.step("a double click on the icon leaves the program running")
        desktop.x("xdotool", "click", "--repeat", "2", "--delay", "200", "1")
        # Long enough for a second click that chose the menu's item to have ended the program.
        app.wait(SETTLE_SECONDS)
        run.check(app.running(), f"the double click ended the program, status {app.wait(0)}")
        for menu in screen.open_menus():
            menu_box = desktop.geometry(menu)
            run.check(not overlaps(menu_box, icon_box),
                      f"the menu {menu_box} covers the icon {icon_box}")
        close_menu_if_open(desktop, screen)

        run.step('"Exit Quorvane" ends the program with status 0')
        screen.choose_exit()
        status = app.wait(30)
        run.check(status == 0, f"exit status {status}, wanted 0")


if __name__ == "__main__":
    main(NAME, 200, body_of_test)
