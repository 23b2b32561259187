"""The page's side of the script bridge, played through the fake loader's hooks: messages as
the initialisation script posts them (a JSON text with the command, the callback ids and the
bridge key, sent as a string), and the answers the shell posts back."""

import itertools
import json
import re

from steps import wait_until

PAGE_ORIGIN = "http://quorvane.localhost"
PAGE = PAGE_ORIGIN + "/index.html"


def bridge_key(fake):
    """The per-run key, read from the start scripts the shell added."""
    for script in (e["script"] for e in fake.events("script_added")):
        match = re.search(r'"([0-9a-f]{64})"', script)
        if match:
            return match.group(1)
    return None


def answers(fake):
    """{callback id: (kind, answer text)} of every answer the shell posted to the page: web
    messages {channel, callback, error, kind, answer} carrying the ids the call came with."""
    found = {}
    for event in fake.events("post_web_message"):
        if event["kind"] != "json":
            continue
        try:
            message = json.loads(event["message"])
        except ValueError:
            continue
        if isinstance(message, dict) and isinstance(message.get("callback"), int):
            found[message["callback"]] = (message.get("kind"), message.get("answer"),
                                          message.get("error"))
    return found


class PageBridge:
    def __init__(self, fake, key, alive):
        self.fake = fake
        self.key = key
        self.alive = alive
        self._ids = itertools.count(1001, 2)

    def message(self, command, key=None, payload=None):
        """A message as the page's script writes it: (callback id, its JSON text)."""
        callback = next(self._ids)
        text = json.dumps({"cmd": command, "callback": callback, "error": callback + 1,
                           "payload": {} if payload is None else payload, "options": None,
                           "key": self.key if key is None else key}, ensure_ascii=False)
        return callback, text

    def post(self, text, source=PAGE, as_string=True):
        """Posts a message from the page at source: a string (as the bridge does) or, with
        as_string False, text is sent as the message's JSON itself."""
        message_json = json.dumps(text, ensure_ascii=False) if as_string else text
        delivered = self.fake.post_web_message(source, message_json, check=self.alive)
        if not delivered["delivered"]:
            raise AssertionError(f"the fake did not deliver the message: {delivered}")

    def call(self, command, source=PAGE, key=None):
        callback, text = self.message(command, key)
        self.post(text, source)
        return callback

    def wait_answer(self, callback, timeout=60):
        """(kind, answer): "resolve" or "reject", and the answer's value."""
        def answered():
            self.alive()
            return answers(self.fake).get(callback)

        kind, text, error = wait_until(answered, timeout, f"the answer to call {callback}")
        if error != callback + 1:
            raise AssertionError(f"the answer to {callback} carries the error id {error}")
        return kind, json.loads(text) if isinstance(text, str) else text
