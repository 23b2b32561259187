"""The test side of the fake WebView2 loader's hook folder: commands go into commands.jsonl
(one JSON array of strings a line, [tag, verb, arguments...]), which the fake reads from the
program's message loop; what the fake saw and did comes back in events.jsonl, one JSON object
a line."""

import base64
import itertools
import json
import os
import time

ENVIRONMENT_VARIABLE = "QUORVANE_FAKE_WEBVIEW_HOOKS"

# COREWEBVIEW2_WEB_RESOURCE_CONTEXT values the tests use.
CONTEXT_ALL = 0
CONTEXT_DOCUMENT = 1
CONTEXT_STYLESHEET = 2
CONTEXT_SCRIPT = 5
# COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS values.
SOURCE_DOCUMENT = 0x1
SOURCE_SHARED_WORKER = 0x2
SOURCE_SERVICE_WORKER = 0x4
SOURCE_ALL = 0xFFFFFFFF


class HookTimeout(Exception):
    pass


def windows_path(path):
    """A Linux path as wine's programs see it, through the Z: drive."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class FakeWebView:
    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        for name in ("commands.jsonl", "events.jsonl", "start.json"):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        self._tags = itertools.count(1)

    def env(self):
        return {ENVIRONMENT_VARIABLE: windows_path(self.folder)}

    def start_with(self, failing=(), without=()):
        """Before the program starts: the fake's calls named in failing answer E_FAIL, and the
        interfaces named in without are not offered."""
        words = [f"fail:{call}" for call in failing] + [f"without:{name}" for name in without]
        with open(os.path.join(self.folder, "start.json"), "w", encoding="utf-8") as out:
            json.dump(words, out)

    # ---- reading ----------------------------------------------------------------------

    def events(self, kind=None):
        try:
            with open(os.path.join(self.folder, "events.jsonl"), encoding="utf-8") as log:
                text = log.read()
        except FileNotFoundError:
            return []
        # A line still being written has no newline yet.
        lines = text.split("\n")[:-1]
        events = [json.loads(line) for line in lines if line.strip()]
        return [e for e in events if kind is None or e["event"] == kind]

    def wait_for(self, predicate, timeout, what, check=None):
        """The first event that predicate accepts; check() is called while waiting (to fail
        at once when the program has ended)."""
        deadline = time.monotonic() + timeout
        while True:
            for event in self.events():
                if predicate(event):
                    return event
            if check is not None:
                check()
            if time.monotonic() > deadline:
                raise HookTimeout(f"timed out after {timeout} s waiting for {what}")
            time.sleep(0.05)

    def wait_for_event(self, event_kind, timeout, check=None, **fields):
        def matches(event):
            return (event["event"] == event_kind
                    and all(event.get(k) == v for k, v in fields.items()))

        return self.wait_for(matches, timeout, f"a {event_kind} event with {fields}", check)

    # ---- acting -----------------------------------------------------------------------

    def command(self, verb, *arguments):
        """Appends one command; gives its tag, which the fake's answering event carries."""
        tag = f"t{next(self._tags)}"
        line = json.dumps([tag, verb, *[str(a) for a in arguments]], ensure_ascii=False)
        with open(os.path.join(self.folder, "commands.jsonl"), "a", encoding="utf-8") as out:
            out.write(line + "\n")
        return tag

    def answer(self, tag, timeout=15, check=None):
        return self.wait_for(lambda e: e.get("tag") == tag, timeout, f"the answer to {tag}", check)

    def state(self, timeout=15, check=None):
        return self.answer(self.command("state"), timeout, check)["controller"]

    def request(self, uri, context=CONTEXT_DOCUMENT, timeout=15, check=None,
                source=SOURCE_DOCUMENT):
        """The page's request for uri (from a document, or from a worker with source), answered
        by the program: the response event."""
        return self.answer(self.command("request", uri, context, source), timeout, check)

    def fail(self, call, on=True, timeout=15, check=None):
        """From now on the fake's call answers E_FAIL (or, with on False, works again)."""
        return self.answer(self.command("fail", call, "on" if on else "off"), timeout, check)

    def post_web_message(self, source, message_json, timeout=15, check=None):
        """A message the page at source posts (its JSON text); the web_message event."""
        return self.answer(self.command("web_message", source, message_json), timeout, check)

    def release_controller(self, hresult="", timeout=15, check=None):
        """Completes the controller request held back, with hresult ("" for success)."""
        return self.answer(self.command("release_controller", hresult), timeout, check)

    def page_navigation(self, uri, user=True, timeout=15, check=None):
        """A navigation the page starts (a link, or a script); the navigation event."""
        return self.answer(self.command("navigate", uri, "user" if user else "script"),
                           timeout, check)


def body(response):
    """The bytes of a response the events log describes."""
    return base64.b64decode(response["body_base64"] or "")


def header(response, name):
    """The values of a response header, by name in any case."""
    return [v for n, v in response["headers"] if n.lower() == name.lower()]
