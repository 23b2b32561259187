"""The e2e tier's view of the desktop, for a program under wine: wine maps a popup menu as a
top-level window of the program's own class, typed a dialog and without a title, instead of a
window typed a popup menu."""

from quorvane_desktop import TITLE, QuorvaneDesktop
from steps import StepFailed, wait_until


class WineQuorvaneDesktop(QuorvaneDesktop):
    def __init__(self, desktop, artifacts_dir, executable_name="quorvane.exe"):
        super().__init__(desktop, artifacts_dir)
        self.executable_name = executable_name

    def open_menus(self):
        menus = []
        for window in self.desktop.visible_top_levels():
            props = self.desktop.x("xprop", "-id", str(window), "WM_CLASS", "WM_NAME",
                                   check=False)
            if f'"{self.executable_name}"' in props and f'"{TITLE}"' not in props:
                menus.append(window)
        return menus

    def wait_for_menu(self, timeout=10):
        menus = wait_until(self.open_menus, timeout, "the tray menu to open")
        if len(menus) != 1:
            raise StepFailed(f"{len(menus)} menus open, wanted one")
        return menus[0]

    def close_menu(self):
        self.desktop.x("xdotool", "key", "Escape")
        wait_until(lambda: not self.open_menus(), 10, "the tray menu to close")
