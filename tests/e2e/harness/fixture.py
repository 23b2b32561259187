"""Fresh fixture folders for one program start: the user's temporary folder (TMPDIR), a
Windows folder (WINDIR) with its three junk folders, a stand-in `powershell` first on PATH,
and the program's own XDG folders, so nothing outside the fixture is touched."""

import os
import shutil
import stat

# The stand-in records its arguments, one a line, then waits while the hold file exists, so
# a test can watch the program while its last step runs.
_POWERSHELL = """#!/bin/sh
printf '%s\\n' "$@" > "{record}.part" && mv "{record}.part" "{record}"
n=0
while [ -e "{hold}" ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n+1)); done
exit 0
"""


# The program looks for powershell in these system folders before PATH; one there would be
# a real PowerShell emptying the real recycle bin, so the tests refuse to run.
_SYSTEM_FOLDERS = ["/usr/sbin", "/usr/bin", "/sbin", "/bin"]


class Fixture:
    def __init__(self, root):
        for folder in _SYSTEM_FOLDERS:
            if os.path.exists(os.path.join(folder, "powershell")):
                raise RuntimeError(f"a real powershell is in {folder}: it would run instead of "
                                   "the test's stand-in")
        if os.path.exists(root):
            shutil.rmtree(root)
        self.root = root
        self.tmp = self._folder("tmp")
        self.windir = self._folder("win")
        self.junk_folders = [
            self.tmp,
            self._folder("win", "Temp"),
            self._folder("win", "Prefetch"),
            self._folder("win", "SoftwareDistribution", "Download"),
        ]
        self.bin = self._folder("bin")
        self.powershell_record = os.path.join(root, "powershell.args")
        self.powershell_hold = os.path.join(root, "powershell.hold")
        script = os.path.join(self.bin, "powershell")
        with open(script, "w") as out:
            out.write(_POWERSHELL.format(record=self.powershell_record,
                                         hold=self.powershell_hold))
        os.chmod(script, 0o755)

    def _folder(self, *parts):
        path = os.path.join(self.root, *parts)
        os.makedirs(path, exist_ok=True)
        return path

    def fill_junk(self):
        """Puts a file, a read-only file and a nested folder in each junk folder."""
        for index, folder in enumerate(self.junk_folders):
            with open(os.path.join(folder, f"junk{index}.tmp"), "wb") as out:
                out.write(os.urandom(4096))
            read_only = os.path.join(folder, f"read-only{index}.log")
            with open(read_only, "w") as out:
                out.write("old log\n")
            os.chmod(read_only, stat.S_IRUSR)
            nested = os.path.join(folder, f"cache{index}", "deeper")
            os.makedirs(nested)
            with open(os.path.join(nested, "blob.bin"), "wb") as out:
                out.write(b"x" * 100)

    def junk_left(self):
        """Entries still inside the junk folders, by path."""
        left = []
        for folder in self.junk_folders:
            left += [os.path.join(folder, name) for name in sorted(os.listdir(folder))]
        return left

    def hold_powershell(self):
        open(self.powershell_hold, "w").close()

    def release_powershell(self):
        if os.path.exists(self.powershell_hold):
            os.remove(self.powershell_hold)

    def powershell_arguments(self):
        if not os.path.exists(self.powershell_record):
            return None
        with open(self.powershell_record) as record:
            return record.read().splitlines()

    def environment(self):
        env = {
            "TMPDIR": self.tmp,
            "WINDIR": self.windir,
            "PATH": self.bin + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
        }
        for name in ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"):
            env[name] = self._folder("xdg", name.lower())
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        return env


