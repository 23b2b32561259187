#!/usr/bin/env bash
# A shell that cannot be built (here: no display to open) ends the process with status 101
# and says that running the application failed, with the reason.
set -u
program=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$program" 2>"$err" </dev/null
status=$?
if [[ $status -ne 101 ]]; then
    echo "exit status $status, wanted 101"
    cat "$err"
    exit 1
fi
if ! grep -q "^error while running the application: " "$err"; then
    echo "standard error does not say that running the application failed:"
    cat "$err"
    exit 1
fi
echo "status 101 with: $(tail -n 1 "$err")"
