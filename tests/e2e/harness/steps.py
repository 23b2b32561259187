"""Runs an e2e test as named steps under a reaper timeout, so a failure names its step and
a missing event fails the test instead of hanging it."""

import signal
import sys
import time
import traceback


class StepFailed(Exception):
    pass


class ReaperTimeout(Exception):
    pass


def _reap(signum, frame):
    raise ReaperTimeout("the test ran past its reaper timeout")


class StepRunner:
    def __init__(self, name, reaper_seconds):
        self.name = name
        self.current = "start"
        signal.signal(signal.SIGALRM, _reap)
        signal.signal(signal.SIGTERM, _reap)
        signal.alarm(reaper_seconds)

    def step(self, name):
        self.current = name
        print(f"[{self.name}] step: {name}", flush=True)

    def check(self, condition, detail):
        if not condition:
            raise StepFailed(detail)

    def run(self, body):
        """Runs body(self); returns the process exit status for the test."""
        try:
            body(self)
        except (StepFailed, ReaperTimeout) as failure:
            print(f"[{self.name}] FAILED at step '{self.current}': {failure}", flush=True)
            return 1
        except Exception:
            print(f"[{self.name}] FAILED at step '{self.current}' with an error:", flush=True)
            traceback.print_exc()
            return 1
        finally:
            signal.alarm(0)
        print(f"[{self.name}] passed", flush=True)
        return 0


def wait_until(predicate, timeout, what, interval=0.1):
    """Polls predicate until it gives a true value, which is returned; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise StepFailed(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def main(name, reaper_seconds, body):
    sys.exit(StepRunner(name, reaper_seconds).run(body))
