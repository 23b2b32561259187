"""quorvane.exe under wine on the test's desktop: copied into a folder of the test's own beside
the loader the test chooses (the fake, or the real one from the SDK package), started through
run_with_environment.exe so that TEMP, TMP, WINDIR and PATH point at fixtures inside the wine
prefix: the user's temporary folder is cleaned, the user's WINDIR and PATH are never used. The
stand-in PowerShell records how it was started in files beside its own (PROGRAM.argv, ...)."""

import os
import shutil

import processes
from steps import StepFailed


class JunkFixture:
    """What the junk run meets, under drive C of the prefix: the user's temporary folder and a
    WINDIR of the user's choosing (with Temp, Prefetch and SoftwareDistribution\\Download of its
    own, which the run must leave alone) and a powershell.exe on the user's PATH, which must not
    run; the prefix's own Windows folders, which the run cleans; and the stand-in in place of the
    prefix's own PowerShell, which is kept aside and put back when the fixture closes."""

    WINDOWS_FOLDERS = ["Temp", "Prefetch", "SoftwareDistribution\\Download"]
    SYSTEM_POWERSHELL = "C:\\windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe"

    def __init__(self, prefix, name, stand_in):
        self.drive_c = os.path.join(prefix, "drive_c")
        self.windows_root = f"C:\\quorvane-tests\\{name}"
        self.root = os.path.join(self.drive_c, "quorvane-tests", name)
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(os.path.join(self.root, "bin"))
        self.users_powershell = os.path.join(self.root, "bin", "powershell.exe")
        shutil.copyfile(stand_in, self.users_powershell)
        self.user_windows_folders = [self.linux("windows\\" + folder)
                                     for folder in self.WINDOWS_FOLDERS]
        for folder in [self.linux("temp"), *self.user_windows_folders]:
            os.makedirs(folder)
        self.made = []
        self.junk_folders = [self.linux("temp")] + [
            self.prefix_path("windows\\" + folder) for folder in self.WINDOWS_FOLDERS]
        self.powershell = self.prefix_path(self.SYSTEM_POWERSHELL[3:], is_folder=False)
        self.kept = self.powershell + ".quorvane-kept"
        if os.path.exists(self.kept):  # left by a run that ended hard
            os.replace(self.kept, self.powershell)
        if os.path.exists(self.powershell):
            os.replace(self.powershell, self.kept)
        shutil.copyfile(stand_in, self.powershell)
        self.forget_powershell()

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        self.forget_powershell()
        os.remove(self.powershell)
        if os.path.exists(self.kept):
            os.replace(self.kept, self.powershell)
        for folder in reversed(self.made):
            shutil.rmtree(folder, ignore_errors=True)
        return False

    def prefix_path(self, windows_path, is_folder=True):
        """The Linux path of a path below drive C, each component matched regardless of case as
        wine does. Missing folders on the way, and the last one when it is a folder, are made
        and then removed again when the fixture closes."""
        path = self.drive_c
        parts = windows_path.split("\\")
        for at, part in enumerate(parts):
            found = [entry for entry in os.listdir(path) if entry.lower() == part.lower()]
            path = os.path.join(path, found[0] if found else part)
            if not found and (is_folder or at < len(parts) - 1):
                os.makedirs(path)
                self.made.append(path)
        return path

    def linux(self, windows_relative):
        return os.path.join(self.root, *windows_relative.split("\\"))

    def windows(self, relative):
        return f"{self.windows_root}\\{relative}"

    def settings(self):
        """The NAME=VALUE settings run_with_environment.exe takes."""
        return [f"TEMP={self.windows('temp')}", f"TMP={self.windows('temp')}",
                f"WINDIR={self.windows('windows')}", f"PATH+={self.windows('bin')}"]

    def fill(self):
        """Three entries in each junk folder and each folder of the user's WINDIR: two files and
        a folder holding one; gives the number of entries the run is to clean, what the prefix
        kept there already included."""
        for folder in self.junk_folders + self.user_windows_folders:
            for name in ("a.tmp", "b.log"):
                with open(os.path.join(folder, name), "w") as out:
                    out.write("junk")
            os.makedirs(os.path.join(folder, "nested", "deeper"), exist_ok=True)
            with open(os.path.join(folder, "nested", "deeper", "c.bin"), "w") as out:
                out.write("junk")
        return len(self.left())

    def left(self):
        return sorted(os.path.relpath(os.path.join(folder, name), self.drive_c)
                      for folder in self.junk_folders for name in os.listdir(folder))

    def in_user_windows(self):
        """What the WINDIR of the user's choosing holds, every file and folder below it."""
        return sorted(os.path.relpath(os.path.join(top, name), self.root)
                      for folder in self.user_windows_folders
                      for top, folders, files in os.walk(folder) for name in folders + files)

    def powershell_call(self):
        """The program and arguments the PowerShell that ran was started with, or None; the
        one on the user's PATH when that one ran."""
        for program in (self.users_powershell, self.powershell):
            try:
                with open(program + ".argv", "rb") as record:
                    return record.read().decode().split("\0")[:-1]
            except FileNotFoundError:
                pass
        return None

    def powershell_arguments(self):
        """The arguments the PowerShell that ran was started with, or None."""
        call = self.powershell_call()
        return None if call is None else call[1:]

    def forget_powershell(self):
        for program in (self.users_powershell, self.powershell):
            for suffix in (".argv", ".crt", ".env", ".cwd"):
                if os.path.exists(program + suffix):
                    os.remove(program + suffix)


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
