// The logging bridge's page side: adds window.__QUORVANE__.log when the script bridge exists,
// and does nothing otherwise. Joined into one line by the build, like the bundle.
(function () {
    "use strict";
    const bridge = window.__QUORVANE__;
    if (!bridge || bridge.log) {
        return;
    }

    const LogLevel = Object.freeze({ Trace: 1, Debug: 2, Info: 3, Warn: 4, Error: 5 });

    function send(level, message, options = {}) {
        return bridge.core.invoke("plugin:log|log", { level, message, location: options.location, file: options.file, line: options.line, keyValues: options.keyValues });
    }

    function attachLogger(handler) {
        return bridge.event.listen("log://log", (event) => handler(event.payload));
    }

    function attachConsole() {
        const methods = { 1: "debug", 2: "debug", 3: "info", 4: "warn", 5: "error" };
        return attachLogger((record) => {
            const method = methods[record && record.level] || "log";
            console[method](record ? record.message : record);
        });
    }

    const log = Object.freeze({
        LogLevel,
        trace: (message, options) => send(LogLevel.Trace, message, options),
        debug: (message, options) => send(LogLevel.Debug, message, options),
        info: (message, options) => send(LogLevel.Info, message, options),
        warn: (message, options) => send(LogLevel.Warn, message, options),
        error: (message, options) => send(LogLevel.Error, message, options),
        attachLogger,
        attachConsole,
    });
    Object.defineProperty(bridge, "log", { value: log, enumerable: true, configurable: false, writable: false });
})();
