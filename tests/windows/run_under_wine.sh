#!/usr/bin/env bash
# Runs one Windows test executable under wine in the prefix named by WINEPREFIX, with a
# reaper timeout; --program runs an executable that is no gtest program, --boot makes the
# prefix, --stop ends that prefix's wine server.
set -euo pipefail
: "${WINEPREFIX:?}" "${WINE64:?}" "${WINESERVER:?}"
export WINEDEBUG=${WINEDEBUG:--all}
unset DISPLAY WAYLAND_DISPLAY

case "${1:-}" in
--boot)
    mkdir -p "$WINEPREFIX"
    exec timeout --kill-after=10 300 "$WINE64" wineboot --init
    ;;
--program)
    shift
    exec timeout --kill-after=10 300 "$WINE64" "$@"
    ;;
--stop)
    # Nothing to end when the server has already gone by itself.
    "$WINESERVER" -k 2>/dev/null || true
    ;;
*)
    exe=$1
    shift
    # gtest's colours and wine's console do not mix well in ctest logs.
    exec timeout --kill-after=10 300 "$WINE64" "$exe" --gtest_color=no "$@"
    ;;
esac
