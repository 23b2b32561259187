"""The RAM cleaner's fixture: a holder process, started inside the program's PID namespace,
with 64 MiB of a file in its working set."""

import os
import shlex
import sys

DATA_MIB = 64


class RamFixture:
    def __init__(self, folder):
        os.makedirs(folder, exist_ok=True)
        self.data = os.path.join(folder, "mapped.bin")
        self.report = os.path.join(folder, "resident.kb")
        with open(self.data, "wb") as out:
            chunk = b"\x5a" * (1 << 20)
            for _ in range(DATA_MIB):
                out.write(chunk)
        holder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ram_holder.py")
        self.command = " ".join(shlex.quote(part) for part in
                                [sys.executable, holder, self.data, self.report])

    def resident_kb(self):
        """The holder's last report of its file-backed resident size, or None."""
        try:
            with open(self.report) as report:
                return int(report.read().strip() or -1)
        except (FileNotFoundError, ValueError):
            return None
