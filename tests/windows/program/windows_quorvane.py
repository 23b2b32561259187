"""quorvane.exe under wine on the test's desktop: copied into a folder of the test's own beside
the loader the test chooses (the fake, or the real one from the SDK package), started through
run_with_environment.exe so that TEMP, TMP, WINDIR and PATH point at fixtures inside the wine
prefix instead of the prefix's own folders."""

import os
import shutil

import processes
from steps import StepFailed


class JunkFixture:
    """The junk folders, a stand-in powershell and its record, under drive C of the prefix."""

    FOLDERS = ["temp", "windows\\Temp", "windows\\Prefetch",
               "windows\\SoftwareDistribution\\Download"]

    def __init__(self, prefix, name, stand_in):
        self.windows_root = f"C:\\quorvane-tests\\{name}"
        self.root = os.path.join(prefix, "drive_c", "quorvane-tests", name)
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(os.path.join(self.root, "bin"))
        shutil.copyfile(stand_in, os.path.join(self.root, "bin", "powershell.exe"))
        self.junk_folders = [self.linux(folder) for folder in self.FOLDERS]
        for folder in self.junk_folders:
            os.makedirs(folder)

    def linux(self, windows_relative):
        return os.path.join(self.root, *windows_relative.split("\\"))

    def windows(self, relative):
        return f"{self.windows_root}\\{relative}"

    def settings(self):
        """The NAME=VALUE settings run_with_environment.exe takes."""
        return [f"TEMP={self.windows('temp')}", f"TMP={self.windows('temp')}",
                f"WINDIR={self.windows('windows')}", f"PATH+={self.windows('bin')}",
                f"QUORVANE_ARGS_RECORD={self.windows('record')}"]

    def fill(self):
        """Three entries in each junk folder: two files and a folder holding one; gives the
        number of entries."""
        for folder in self.junk_folders:
            for name in ("a.tmp", "b.log"):
                with open(os.path.join(folder, name), "w") as out:
                    out.write("junk")
            os.makedirs(os.path.join(folder, "nested", "deeper"), exist_ok=True)
            with open(os.path.join(folder, "nested", "deeper", "c.bin"), "w") as out:
                out.write("junk")
        return 3 * len(self.junk_folders)

    def left(self):
        return sorted(os.path.relpath(os.path.join(folder, name), self.root)
                      for folder in self.junk_folders for name in os.listdir(folder))

    def powershell_arguments(self):
        """The arguments the stand-in powershell was started with, or None."""
        try:
            with open(self.linux("record.argv"), "rb") as record:
                return record.read().decode().split("\0")[1:-1]
        except FileNotFoundError:
            return None

    def forget_powershell(self):
        for suffix in (".argv", ".crt"):
            path = self.linux("record" + suffix)
            if os.path.exists(path):
                os.remove(path)


class WindowsQuorvane:
    def __init__(self, wine, work, program, loader, launcher, desktop, settings=(), env=None):
        self.wine = wine
        self.folder = os.path.join(work, "app")
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        shutil.copyfile(program, os.path.join(self.folder, "quorvane.exe"))
        shutil.copyfile(loader, os.path.join(self.folder, "WebView2Loader.dll"))
        self.launcher = launcher
        self.settings = list(settings)
        self.env = dict(env or {})
        if desktop is not None:
            self.env.update(desktop.env())
        self.log_path = os.path.join(work, "program.log")
        self.process = None

    def __enter__(self):
        self.process = self.wine.start(
            [self.launcher, *self.settings, "--", os.path.join(self.folder, "quorvane.exe")],
            self.log_path, env=self.env)
        return self

    def __exit__(self, kind, value, trace):
        processes.stop(self.process)
        self.wine.end()
        if kind is not None:
            tail = self.output().splitlines()[-15:]
            print(f"program output ({self.log_path}), last lines:", *tail, sep="\n  ")
        return False

    def check_running(self):
        status = self.process.poll()
        if status is not None:
            raise StepFailed(f"the program ended with status {status}: {self.output()[-2000:]}")

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout):
        return processes.wait_for_exit(self.process, timeout)

    def output(self):
        with open(self.log_path, "rb") as log:
            return log.read().decode(errors="replace")
