"""What the e2e tests look for on the desktop: the program's window "Quorvane", its title
bar's close button, its tray icon and tray menu, and the window's pixels."""

import os

from image import Image
from steps import StepFailed, wait_until

TITLE = "Quorvane"


class QuorvaneDesktop:
    def __init__(self, desktop, artifacts_dir):
        self.desktop = desktop
        self.artifacts_dir = artifacts_dir
        self._shots = 0

    def main_window(self):
        """The id of the window titled exactly "Quorvane" (not the tray icon's), or None."""
        tree = self.desktop.tree()
        panels = [n for n in tree.walk() if "trayer" in n.classes]
        for node in tree.walk():
            if node.name == TITLE and not any(node.is_inside(p) for p in panels):
                return node.id
        return None

    def wait_for_main_window(self, program, timeout=30):
        def shown():
            program.check_running()
            return self.main_window()

        return wait_until(shown, timeout, f'a window titled "{TITLE}"')

    def is_viewable(self, window_id):
        return self.desktop.map_state(window_id) == "IsViewable"

    def wait_viewable(self, window_id, viewable, timeout=10):
        state = "shown" if viewable else "hidden"
        wait_until(lambda: self.is_viewable(window_id) == viewable, timeout,
                   f"the window to be {state}")

    def close_button(self, window_id):
        """Centre of the close button in openbox's title bar: the right-most button."""
        tree = self.desktop.tree()
        client = next((n for n in tree.walk() if n.id == window_id), None)
        frame = client.parent if client is not None else None
        if frame is None or frame.parent is not tree:
            raise StepFailed("the window has no window-manager frame")
        title_bars = [n for n in frame.children
                      if n.width == client.width and 10 <= n.height <= 40 and n.y < client.y]
        buttons = [b for t in title_bars for b in t.children
                   if 8 <= b.width <= 30 and 8 <= b.height <= 30 and b.x > t.x]
        if not buttons:
            raise StepFailed("no buttons found in the window's title bar")
        return max(buttons, key=lambda b: b.x).centre()

    def click_in_window(self, window_id, x, y):
        """A real pointer click at a point of the window, given inside the window."""
        left, top, _, _ = self.desktop.geometry(window_id)
        self.desktop.click(left + x, top + y)

    def tray_icon(self):
        icons = self.desktop.tray_icons()
        return icons[0] if len(icons) == 1 else None

    def wait_for_tray_icon(self, timeout=20):
        return wait_until(self.tray_icon, timeout, "exactly one icon in the tray")

    def tray_shows_icon(self, rgba16):
        """Whether the tray icon's window shows the opaque pixels of the 16 x 16 image, at
        whatever offset the tray centres it."""
        icon = self.tray_icon()
        path = os.path.join(self.desktop.log_dir, "tray.ppm")
        self.desktop.screenshot("ppm:" + path)
        screen = Image.read_ppm(path)
        opaque = [(i % 16, i // 16, tuple(rgba16[i * 4:i * 4 + 3])) for i in range(256)
                  if rgba16[i * 4 + 3] == 255]
        for dy in range(icon.height - 15):
            for dx in range(icon.width - 15):
                if opaque and all(screen.pixel(icon.x + dx + x, icon.y + dy + y) == rgb
                                  for x, y, rgb in opaque):
                    return True
        return False

    def click_tray(self, button):
        icon = self.tray_icon()
        if icon is None:
            raise StepFailed(f"{len(self.desktop.tray_icons())} icons in the tray, wanted one")
        self.desktop.click(*icon.centre(), button=button)

    def wait_for_menu(self, timeout=10):
        menus = wait_until(self.desktop.open_popup_menus, timeout, "the tray menu to open")
        if len(menus) != 1:
            raise StepFailed(f"{len(menus)} menus open, wanted one")
        return menus[0]

    def choose_menu_item(self, menu):
        """Clicks the one item of the open tray menu, "Exit Quorvane"."""
        x, y, width, height = self.desktop.geometry(menu)
        self.desktop.click(x + width // 2, y + height // 2)

    def choose_exit(self):
        """Opens the tray menu with a right click and chooses "Exit Quorvane"."""
        self.click_tray(3)
        self.choose_menu_item(self.wait_for_menu())

    def close_menu(self):
        self.desktop.x("xdotool", "key", "Escape")
        wait_until(lambda: not self.desktop.open_popup_menus(), 10, "the tray menu to close")

    def window_image(self, window_id, name=None):
        """The window's pixels, read from a screenshot of the screen; kept as an artifact
        when a name is given."""
        self._shots += 1
        path = os.path.join(self.desktop.log_dir, f"shot-{self._shots}.ppm")
        self.desktop.screenshot("ppm:" + path)
        screen = Image.read_ppm(path)
        os.remove(path)
        x, y, width, height = self.desktop.geometry(window_id)
        image = screen.crop(x, y, width, height)
        if name:
            self.desktop.x("import", "-window", str(window_id), "-silent",
                           os.path.join(self.artifacts_dir, name))
        return image
