"""The RAM cleaner's fixture: holder processes with 64 MiB of a file in their working sets.
One is started inside the program's PID namespace and must be trimmed; one outside it stands
for everybody else's processes and must be left alone."""

import os
import shlex
import subprocess
import sys

import processes

DATA_MIB = 64
_HOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ram_holder.py")


class RamHolder:
    def __init__(self, folder, name):
        os.makedirs(folder, exist_ok=True)
        self.data = os.path.join(folder, f"{name}.bin")
        self.report = os.path.join(folder, f"{name}.resident-kb")
        with open(self.data, "wb") as out:
            chunk = bytes([0x5A]) * (1 << 20)
            for _ in range(DATA_MIB):
                out.write(chunk)
        self.argv = [sys.executable, _HOLDER, self.data, self.report]
        self.command = " ".join(shlex.quote(part) for part in self.argv)

    def resident_kb(self):
        """The holder's last report of its file-backed resident size, or None."""
        try:
            with open(self.report) as report:
                return int(report.read().strip() or -1)
        except (FileNotFoundError, ValueError):
            return None


class OutsideHolder:
    """Runs a holder as a plain child of the test, outside the program's namespace."""

    def __init__(self, holder):
        self.holder = holder
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(self.holder.argv, preexec_fn=processes.die_with_test)
        return self.holder

    def __exit__(self, *exc):
        processes.stop(self.process)
        return False
