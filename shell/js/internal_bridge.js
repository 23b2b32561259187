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
    // Everything a call relies on is taken here, before any of the page's scripts run: a page
    // that later replaces a global, a prototype's method or a getter never sees the key or a
    // pending call's ids, and cannot choose them. Past this point a call reads no property the
    // page can change; the page's own code it runs (the serialisation of the page's arguments,
    // the text of an error) runs before the ids are drawn or after they are released, and
    // never with the key in reach, which is only ever joined into a primitive string.
    const uncurry = (method) => Function.prototype.call.bind(method);
    const stringify = JSON.stringify;
    const parse = JSON.parse;
    const asText = String;
    const NativePromise = Promise;
    const charCodeAt = uncurry(String.prototype.charCodeAt);
    const mapGet = uncurry(Map.prototype.get);
    const mapSet = uncurry(Map.prototype.set);
    const mapDelete = uncurry(Map.prototype.delete);
    const setHas = uncurry(Set.prototype.has);
    const setAdd = uncurry(Set.prototype.add);
    const setDelete = uncurry(Set.prototype.delete);
    const randomSource = crypto;
    const getRandomValues = uncurry(randomSource.getRandomValues);
    const maxBytes = limits.bytes;
    const maxDepth = limits.depth;
    const keyText = stringify(asText(key));

    // Looked up before any of the page's scripts run, so the page cannot choose the transport.
    const webview = window.chrome && window.chrome.webview;
    const handlers = window.webkit && window.webkit.messageHandlers;
    const post = webview || (handlers && handlers[channel]);
    const postMessage =
        post && typeof post.postMessage === "function" ? uncurry(post.postMessage) : null;
    const pending = new Map();
    const inUse = new Set();
    const random = new Uint32Array(1);

    function freshId() {
        do {
            getRandomValues(randomSource, random);
        } while (random[0] === 0 || setHas(inUse, random[0]));
        setAdd(inUse, random[0]);
        return random[0];
    }

    function release(callback, error) {
        mapDelete(pending, callback);
        setDelete(inUse, callback);
        setDelete(inUse, error);
    }

    // The length of a text in UTF-8, a lone surrogate counted as the U+FFFD it is sent as.
    function utf8Length(text) {
        let bytes = 0;
        for (let i = 0; i < text.length; i++) {
            const c = charCodeAt(text, i);
            if (c < 0x80) {
                bytes += 1;
            } else if (c < 0x800) {
                bytes += 2;
            } else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length &&
                (charCodeAt(text, i + 1) & 0xfc00) === 0xdc00) {
                bytes += 4;
                i++;
            } else {
                bytes += 3;
            }
        }
        return bytes;
    }

    // The nesting of a JSON text, brackets inside strings not counted.
    function depthOf(text) {
        let depth = 0;
        let deepest = 0;
        let inString = false;
        for (let i = 0; i < text.length; i++) {
            const c = charCodeAt(text, i);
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
        if (utf8Length(text) > maxBytes) {
            return "the message is larger than " + maxBytes + " bytes";
        }
        if (depthOf(text) > maxDepth) {
            return "the message is nested deeper than " + maxDepth + " levels";
        }
        return null;
    }

    function reply(callback, error, kind, json) {
        const call = mapGet(pending, callback);
        if (!call || call.error !== error) {
            return;
        }
        release(callback, error);
        let value;
        try {
            value = parse(json);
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
        const dataOf = uncurry(Object.getOwnPropertyDescriptor(MessageEvent.prototype, "data").get);
        const stopPropagation = uncurry(Event.prototype.stopImmediatePropagation);
        // Capturing and added first, the listener runs before any of the page's; the channel's
        // answers go no further, so no listener of the page sees a pending call's ids.
        webview.addEventListener("message", function (event) {
            let data;
            try {
                data = dataOf(event);
            } catch (e) {
                // WebView2 documents its web messages as MessageEvents; should one not be,
                // its data is read as the page reads it.
                data = event.data;
            }
            if (data === null || typeof data !== "object" || data.channel !== channel) {
                return;
            }
            stopPropagation(event);
            reply(data.callback, data.error, data.kind, data.answer);
        }, true);
    }

    function invoke(cmd, args, options) {
        return new NativePromise(function (resolve, reject) {
            if (!postMessage) {
                reject("the shell's message channel is missing");
                return;
            }
            if (typeof cmd !== "string") {
                reject("the command name is not a string");
                return;
            }
            let payload;
            let extra;
            try {
                payload = args === undefined ? "{}" : stringify(args);
                extra = options === undefined ? "null" : stringify(options);
            } catch (e) {
                reject(asText(e));
                return;
            }
            // The native side takes only an object as a command's arguments.
            if (typeof payload !== "string" || payload[0] !== "{") {
                reject("the command's arguments are not an object");
                return;
            }
            if (typeof extra !== "string") {
                extra = "null";
            }
            const callback = freshId();
            const error = freshId();
            const text = '{"cmd":' + stringify(cmd) + ',"callback":' + callback + ',"error":' +
                error + ',"payload":' + payload + ',"options":' + extra + ',"key":' + keyText + "}";
            const refusal = tooLarge(text);
            if (refusal) {
                release(callback, error);
                reject(refusal);
                return;
            }
            mapSet(pending, callback,
                { __proto__: null, error: error, resolve: resolve, reject: reject });
            try {
                postMessage(post, text);
            } catch (e) {
                release(callback, error);
                reject(asText(e));
            }
        });
    }

    Object.defineProperty(window, "__QUORVANE_INTERNALS__", {
        value: Object.freeze({ invoke: invoke, reply: reply, pattern: Object.freeze(pattern) }),
        writable: false, configurable: false, enumerable: false,
    });
})
