#!/usr/bin/env bash
# Builds the program and starts it on the current X display.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${DISPLAY:-}" ]]; then
    echo "quorvane: no display (DISPLAY is not set); to run it on a virtual one: xvfb-run -a -s '-screen 0 1280x800x24' ./scripts/run.sh" >&2
    exit 1
fi

"$(pwd)/scripts/install-deps.sh"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target quorvane
exec ./build/native/src/app/quorvane "$@"
