#pragma once

#include <array>
#include <string_view>

namespace shell {

// The two scripts the shell injects, in this order, into every page before the page's own
// scripts: the script-bridge bundle and the logging bridge script. Each is one line and a
// line feed, borrowed from constant data (library page_assets).
//
// The bundle defines `window.__QUORVANE__`; its member `core.invoke(name, args = {}, options)`
// returns the promise of `window.__QUORVANE_INTERNALS__.invoke(name, args, options)`. That
// internal object is not in these scripts: the backend's own initialisation script defines it
// at run time, with the launch's bridge key, before these scripts run. Its contract:
//   invoke(cmd: string, args: object, options: object | undefined) -> Promise
// resolving with the command's answer (the parsed JSON of the reply) or rejecting with the
// shell's refusal or error value. Handlers the page gives the native side (event listeners)
// are numbered by the bundle; the shell calls one with
// `window.__QUORVANE__.core.runCallback(id, payload)`.
std::array<std::string_view, 2> bridge_scripts();

}  // namespace shell
