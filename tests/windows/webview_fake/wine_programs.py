"""Windows programs under wine64 in a wine prefix that only these tests use, so ending the
prefix's wine server at the end of a test ends nothing of anyone else's."""

import os
import subprocess

import processes


class WinePrefix:
    def __init__(self, prefix, wine64, wineserver):
        self.prefix = prefix
        self.wine64 = wine64
        self.wineserver = wineserver

    def env(self, extra=None):
        env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        env.update(extra or {})
        return env

    def start(self, argv, log_path, env=None):
        """Starts a Windows program; its standard output and error go to log_path."""
        return subprocess.Popen([self.wine64, *argv], env=self.env(env),
                                stdout=open(log_path, "wb"), stderr=subprocess.STDOUT,
                                preexec_fn=processes.die_with_test)

    def end(self):
        """Ends every process of this prefix: only the test's own run there."""
        subprocess.run([self.wineserver, "-k"], env=self.env(), timeout=30, check=False,
                       capture_output=True)
        subprocess.run([self.wineserver, "-w"], env=self.env(), timeout=30, check=False,
                       capture_output=True)
