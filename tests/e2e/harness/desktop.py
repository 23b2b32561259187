"""A virtual X desktop of the test's own: Xvfb on a free display, openbox as window manager
and trayer as tray host. Everything is observed from outside, through the X tools."""

import os
import re
import select
import subprocess
import time

import processes
from steps import StepFailed, wait_until
from xtree import parse_tree

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800


class Desktop:
    def __init__(self, log_dir, tray_edge="top"):
        """tray_edge: the screen edge trayer docks to, "top" or "bottom"."""
        self.log_dir = log_dir
        self.tray_edge = tray_edge
        self.display = None
        self._tray_host = None
        self._started = []

    def __enter__(self):
        try:
            self._start_display()
            self._start("openbox", ["openbox"])
            wait_until(self._window_manager_ready, 15, "openbox to manage the display")
            self._start_tray_host()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def stop(self):
        for process in reversed(self._started):
            processes.stop(process)
        self._started.clear()

    def _start_tray_host(self):
        self._tray_host = self._start(
            "trayer",
            ["trayer", "--edge", self.tray_edge, "--align", "right", "--widthtype", "pixel",
             "--width", "100", "--height", "24"],
        )
        wait_until(self._tray_panel, 15, "trayer's panel")

    def restart_tray_host(self):
        """Ends the tray host, as when it crashes, and starts a new one."""
        processes.stop(self._tray_host)
        self._started.remove(self._tray_host)
        wait_until(lambda: self._tray_panel() is None, 10, "trayer's panel to go away")
        self._start_tray_host()

    def env(self):
        return {"DISPLAY": self.display}

    def _log(self, name):
        return open(os.path.join(self.log_dir, f"{name}.log"), "wb")

    def _start(self, name, argv, **kwargs):
        env = dict(os.environ, DISPLAY=self.display)
        process = subprocess.Popen(argv, env=env, stdout=self._log(name),
                                   stderr=subprocess.STDOUT, preexec_fn=processes.die_with_test,
                                   **kwargs)
        self._started.append(process)
        return process

    def _start_display(self):
        # -displayfd lets the server pick a display number no other run holds.
        read_end, write_end = os.pipe()
        try:
            process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=[write_end], stdout=self._log("xvfb"), stderr=subprocess.STDOUT,
                preexec_fn=processes.die_with_test)
            self._started.append(process)
            os.close(write_end)
            write_end = -1
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                ready, _, _ = select.select([read_end], [], [], max(remaining, 0))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    raise StepFailed("Xvfb did not report its display number")
                number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    # ---- observing -------------------------------------------------------------------

    def x(self, *argv, check=True):
        result = subprocess.run(list(argv), env=dict(os.environ, DISPLAY=self.display),
                                capture_output=True, timeout=20)
        if check and result.returncode != 0:
            raise StepFailed(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode(errors="replace")

    def x_retried(self, *argv):
        """Like x(), for queries that fail when a window they pass through goes away meanwhile,
        as when xwininfo walks the tree or the window manager replaces a frame: ask again."""
        for _ in range(10):
            result = subprocess.run(list(argv), capture_output=True,
                                    env=dict(os.environ, DISPLAY=self.display), timeout=20)
            if result.returncode == 0:
                return result.stdout.decode(errors="replace")
            time.sleep(0.05)
        raise StepFailed(f"{' '.join(argv)} kept failing: "
                         + result.stderr.decode(errors="replace"))

    def tree(self):
        return parse_tree(self.x_retried("xwininfo", "-root", "-tree"))

    def _window_manager_ready(self):
        out = self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id" in out

    def _tray_panel(self):
        for node in self.tree().walk():
            if node.name == "panel" and "trayer" in node.classes:
                return node
        return None

    def tray_icons(self):
        """The icons that trayer hosts: the windows it embedded into its panel."""
        panel = self._tray_panel()
        if panel is None:
            return []
        return [socket for socket in panel.children if socket.children]

    def map_state(self, window_id):
        out = self.x_retried("xwininfo", "-id", str(window_id))
        match = re.search(r"Map State:\s*(\w+)", out)
        return match.group(1) if match else None

    def geometry(self, window_id):
        """(x, y, width, height) of a window, x and y on the screen."""
        out = self.x_retried("xwininfo", "-id", str(window_id))

        def field(label):
            return int(re.search(label + r":\s*(-?\d+)", out).group(1))

        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def wm_state(self, window_id):
        """The ICCCM state the window manager gives the window: Normal, Iconic or Withdrawn
        (also when the property is gone)."""
        out = self.x("xprop", "-id", str(window_id), "WM_STATE", check=False)
        match = re.search(r"window state:\s*(\w+)", out)
        return match.group(1) if match else "Withdrawn"

    def net_wm_state(self, window_id):
        """The EWMH state atoms of the window, such as _NET_WM_STATE_MAXIMIZED_VERT."""
        out = self.x("xprop", "-id", str(window_id), "_NET_WM_STATE", check=False)
        if "=" not in out:
            return set()
        return {atom.strip() for atom in out.split("=", 1)[1].split(",") if atom.strip()}

    def visible_top_levels(self):
        out = self.x("xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", ".*",
                     check=False)
        return [int(line) for line in out.split()]

    def window_type(self, window_id):
        return self.x("xprop", "-id", str(window_id), "_NET_WM_WINDOW_TYPE", check=False)

    def open_popup_menus(self):
        return [w for w in self.visible_top_levels()
                if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in self.window_type(w)]

    def property_cardinals(self, window_id, name):
        """A 32-bit property as a list of numbers (empty when the window has none)."""
        out = self.x("xprop", "-id", str(window_id), "-notype", "-f", name, "32c",
                     "=$0+\\n", name, check=False)
        if "=" not in out:
            return []
        return [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]

    # ---- acting ----------------------------------------------------------------------

    def pointer(self):
        """(x, y) of the pointer on the screen."""
        out = self.x("xdotool", "getmouselocation", "--shell")
        fields = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(fields["X"]), int(fields["Y"])

    def move_pointer(self, x, y):
        # No --sync: it waits for a motion that never comes when the pointer is there already.
        self.x("xdotool", "mousemove", str(x), str(y))
        wait_until(lambda: self.pointer() == (x, y), 5, f"the pointer to reach {x}, {y}",
                   interval=0.02)

    def click(self, x, y, button=1):
        self.move_pointer(x, y)
        self.x("xdotool", "click", str(button))

    def key(self, window_id, keys):
        self.x("xdotool", "windowactivate", "--sync", str(window_id))
        self.x("xdotool", "key", "--clearmodifiers", keys)

    def move_pointer_away(self):
        self.move_pointer(5, SCREEN_HEIGHT - 5)

    def screenshot(self, path):
        self.x("import", "-window", "root", "-silent", path)
