// The script-bridge bundle: defines window.__QUORVANE__ in every page the shell shows.
//
// It holds no key and no transport of its own. Every call goes to the shell's internal bridge
// object, which the backend's initialisation script defines at run time, before this script,
// with the launch's bridge key:
//
//   window.__QUORVANE_INTERNALS__.invoke(cmd, args, options) -> Promise
//       sends one bridge request; resolves with the command's answer, rejects with the
//       shell's refusal or error value.
//
// Functions handed to the native side (event handlers) are registered here by number; the
// shell calls one back with window.__QUORVANE__.core.runCallback(id, payload).
//
// The build joins this file into one line, so every statement ends with ";" and comments
// stand on lines of their own.
(function () {
    "use strict";
    if (window.__QUORVANE__) {
        return;
    }

    function internals() {
        const bridge = window.__QUORVANE_INTERNALS__;
        if (!bridge || typeof bridge.invoke !== "function") {
            throw new Error("the shell bridge is not available");
        }
        return bridge;
    }

    function invoke(cmd, args = {}, options) {
        try {
            return internals().invoke(cmd, args, options);
        } catch (error) {
            return Promise.reject(error);
        }
    }

    const callbacks = new Map();
    let nextCallback = 1;

    function transformCallback(callback, once = false) {
        const id = nextCallback++;
        callbacks.set(id, { callback, once });
        return id;
    }

    function runCallback(id, payload) {
        const entry = callbacks.get(id);
        if (!entry) {
            return;
        }
        if (entry.once) {
            callbacks.delete(id);
        }
        entry.callback(payload);
    }

    // A command group's commands as functions: group.someCommand(args, options) sends
    // "plugin:<group>|some_command". The names are the shell's; the access rules decide
    // which of them succeed.
    function commandGroup(group) {
        const snake = (name) => name.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase());
        return new Proxy(Object.freeze({}), {
            get(_target, property) {
                if (typeof property !== "string" || property === "then") {
                    return undefined;
                }
                const cmd = "plugin:" + group + "|" + snake(property);
                return (args = {}, options) => invoke(cmd, args, options);
            },
        });
    }

    const event = {
        listen(name, handler, options = {}) {
            const id = transformCallback(handler);
            return invoke("plugin:event|listen", { event: name, target: options.target, handler: id }).then((eventId) => () => {
                callbacks.delete(id);
                return invoke("plugin:event|unlisten", { event: name, eventId });
            });
        },
        async once(name, handler, options = {}) {
            let unlisten = null;
            const wrapped = (payload) => {
                if (unlisten) {
                    unlisten();
                }
                handler(payload);
            };
            unlisten = await event.listen(name, wrapped, options);
            return unlisten;
        },
        emit(name, payload) {
            return invoke("plugin:event|emit", { event: name, payload });
        },
        emitTo(target, name, payload) {
            return invoke("plugin:event|emit_to", { target, event: name, payload });
        },
    };

    // Screen units: logical pixels times the scale factor give physical pixels.
    class LogicalSize {
        constructor(width, height) {
            this.type = "Logical";
            this.width = width;
            this.height = height;
        }
        toPhysical(scaleFactor) {
            return new PhysicalSize(Math.round(this.width * scaleFactor), Math.round(this.height * scaleFactor));
        }
    }
    class PhysicalSize {
        constructor(width, height) {
            this.type = "Physical";
            this.width = width;
            this.height = height;
        }
        toLogical(scaleFactor) {
            return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
        }
    }
    class LogicalPosition {
        constructor(x, y) {
            this.type = "Logical";
            this.x = x;
            this.y = y;
        }
        toPhysical(scaleFactor) {
            return new PhysicalPosition(Math.round(this.x * scaleFactor), Math.round(this.y * scaleFactor));
        }
    }
    class PhysicalPosition {
        constructor(x, y) {
            this.type = "Physical";
            this.x = x;
            this.y = y;
        }
        toLogical(scaleFactor) {
            return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
        }
    }

    const global = {
        core: Object.freeze({ invoke, transformCallback, runCallback }),
        event: Object.freeze(event),
        dpi: Object.freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition }),
        app: commandGroup("app"),
        image: commandGroup("image"),
        menu: commandGroup("menu"),
        path: commandGroup("path"),
        tray: commandGroup("tray"),
        webview: commandGroup("webview"),
        window: commandGroup("window"),
    };
    Object.defineProperty(window, "__QUORVANE__", { value: global, enumerable: false, configurable: false, writable: false });
})();
