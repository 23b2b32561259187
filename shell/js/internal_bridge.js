// The shell's internal bridge object, window.__QUORVANE_INTERNALS__, which the script-bridge
// bundle's invoke forwards to. This file is one function expression; the backend calls it with
// the launch's values and runs the call in the pages of its own origin, ahead of the bridge
// scripts:
//   key       the launch's bridge key, sent with every message
//   channel   the name of the message channel: WebKit's script message handler, or the name
//             WebView2's answers carry among the web messages of the page
//   limits    { bytes, depth }: the largest message the native side reads, and its nesting
//   pattern   the bridge pattern the shell announces, such as { pattern: "brownfield" }
// Messages go out as JSON text, through WebView2's window.chrome.webview where it exists and
// through WebKit's script message handler otherwise. The native side answers one message,
// passing the two ids it came with: on WebKit with reply(callback, error, kind, json), on
// WebView2 with a web message {channel, callback, error, kind, answer}. A call settles once,
// and only from the answer that carries both of its own ids, which are drawn at random so
// that no other sender can foresee them.
(function (key, channel, limits, pattern) {
    "use strict";
    // Looked up before any of the page's scripts run, so the page cannot choose the transport.
    const webview = window.chrome && window.chrome.webview;
    const handlers = window.webkit && window.webkit.messageHandlers;
    const post = webview || (handlers && handlers[channel]);
    const pending = new Map();
    const inUse = new Set();
    const random = new Uint32Array(1);

    function freshId() {
        do {
            crypto.getRandomValues(random);
        } while (random[0] === 0 || inUse.has(random[0]));
        inUse.add(random[0]);
        return random[0];
    }

    function release(callback, error) {
        pending.delete(callback);
        inUse.delete(callback);
        inUse.delete(error);
    }

    // The nesting of a JSON text, brackets inside strings not counted.
    function depthOf(text) {
        let depth = 0;
        let deepest = 0;
        let inString = false;
        for (let i = 0; i < text.length; i++) {
            const c = text.charCodeAt(i);
            if (inString) {
                if (c === 0x5c) {
                    i++;
                } else if (c === 0x22) {
                    inString = false;
                }
            } else if (c === 0x22) {
                inString = true;
            } else if (c === 0x5b || c === 0x7b) {
                depth++;
                if (depth > deepest) {
                    deepest = depth;
                }
            } else if (c === 0x5d || c === 0x7d) {
                depth--;
            }
        }
        return deepest;
    }

    // What the native side would drop unanswered is refused here, so every call settles.
    function tooLarge(text) {
        if (new TextEncoder().encode(text).length > limits.bytes) {
            return "the message is larger than " + limits.bytes + " bytes";
        }
        if (depthOf(text) > limits.depth) {
            return "the message is nested deeper than " + limits.depth + " levels";
        }
        return null;
    }

    function reply(callback, error, kind, json) {
        const call = pending.get(callback);
        if (!call || call.error !== error) {
            return;
        }
        release(callback, error);
        let value;
        try {
            value = JSON.parse(json);
        } catch (e) {
            value = json;
        }
        if (kind === "resolve") {
            call.resolve(value);
        } else {
            call.reject(value);
        }
    }

    if (webview) {
        webview.addEventListener("message", function (event) {
            const data = event.data;
            if (data === null || typeof data !== "object" || data.channel !== channel) {
                return;
            }
            reply(data.callback, data.error, data.kind, data.answer);
        });
    }

    function invoke(cmd, args, options) {
        return new Promise(function (resolve, reject) {
            if (!post) {
                reject("the shell's message channel is missing");
                return;
            }
            const callback = freshId();
            const error = freshId();
            let text;
            try {
                text = JSON.stringify({
                    cmd: cmd, callback: callback, error: error,
                    payload: args === undefined ? {} : args,
                    options: options === undefined ? null : options, key: key,
                });
            } catch (e) {
                release(callback, error);
                reject(String(e));
                return;
            }
            const refusal = tooLarge(text);
            if (refusal) {
                release(callback, error);
                reject(refusal);
                return;
            }
            pending.set(callback, { error: error, resolve: resolve, reject: reject });
            try {
                post.postMessage(text);
            } catch (e) {
                release(callback, error);
                reject(String(e));
            }
        });
    }

    Object.defineProperty(window, "__QUORVANE_INTERNALS__", {
        value: Object.freeze({ invoke: invoke, reply: reply, pattern: Object.freeze(pattern) }),
        writable: false, configurable: false, enumerable: false,
    });
})
