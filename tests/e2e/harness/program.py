"""Starts the program under test on the test's desktop with the fixture's environment.

The program runs inside a PID namespace of its own (with a fresh /proc), so the RAM cleaner
sees, and trims, only the processes of this test. Killing the namespace's parent
(`unshare --kill-child`) ends everything inside it."""

import os
import subprocess

import processes
from steps import StepFailed

_NAMESPACE_FORMS = [
    ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"],
    ["unshare", "--user", "--map-root-user", "--pid", "--fork", "--mount-proc", "--kill-child"],
]
_namespace_prefix = None


def namespace_prefix():
    """The unshare command line that works here, or None when PID namespaces are refused."""
    global _namespace_prefix
    if _namespace_prefix is None:
        _namespace_prefix = []
        for form in _NAMESPACE_FORMS:
            probe = subprocess.run(form + ["true"], capture_output=True, timeout=20)
            if probe.returncode == 0:
                _namespace_prefix = form
                break
    return _namespace_prefix or None


class Program:
    def __init__(self, executable, desktop, fixture, log_dir, arguments=(), companions=()):
        """companions: shell commands started inside the namespace before the program."""
        prefix = namespace_prefix()
        if prefix is None:
            raise RuntimeError("PID namespaces are not available: the program would see, and "
                               "its RAM cleaner trim, processes that are not the test's")
        launcher = "".join(f"{command} & " for command in companions) + '"$@"'
        self.argv = prefix + ["--", "/bin/sh", "-c", launcher, "sh", executable, *arguments]
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        self.env.update(desktop.env())
        self.env.update(fixture.environment())
        self.env.update({"GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1"})
        self.stdout_path = os.path.join(log_dir, "program.stdout")
        self.stderr_path = os.path.join(log_dir, "program.stderr")
        self.process = None

    def __enter__(self):
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(self.argv, env=self.env, stdout=out, stderr=err,
                                            stdin=subprocess.DEVNULL,
                                            preexec_fn=processes.die_with_test)
        return self

    def __exit__(self, kind, value, trace):
        processes.stop(self.process)
        if kind is not None:
            tail = self.stderr().decode(errors="replace").splitlines()[-15:]
            print(f"program standard error ({self.stderr_path}), last lines:", *tail, sep="\n  ")
        return False

    def check_running(self):
        """Fails the step at once when the program has ended, instead of at a timeout."""
        status = self.process.poll()
        if status is not None:
            raise StepFailed(f"the program ended with status {status}")

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout):
        return processes.wait_for_exit(self.process, timeout)

    def stderr(self):
        with open(self.stderr_path, "rb") as err:
            return err.read()
