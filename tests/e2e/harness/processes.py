"""Child processes that the test owns: each is stopped by its own id, never by name."""

import ctypes
import signal
import subprocess

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def die_with_test():
    """For Popen's preexec_fn: the child is killed should the test itself be killed before
    it could stop the child."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def stop(process, grace=3.0):
    """Ends a started process: SIGTERM, then SIGKILL after the grace time; reaps it."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=grace)


def wait_for_exit(process, timeout):
    """The exit status, or None when the process is still running after timeout."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
