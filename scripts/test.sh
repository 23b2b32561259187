#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test tier: unit (also under ASan and UBSan),
# page, e2e and windows.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

"$root/scripts/install-deps.sh"

jobs=$(nproc)

# Under CI the windows tier may not be left out for a missing tool: the configure step fails.
windows_tier=(-DQUORVANE_REQUIRE_WINDOWS_TIER="$([[ -n ${CI:-} ]] && echo ON || echo OFF)")

# The main build is what users build, a Release build, but with warnings as errors, so a new
# warning of the optimiser is seen here and not on a user's machine.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_WARNINGS_AS_ERRORS=ON \
    "${windows_tier[@]}"
cmake --build build -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON \
    -DQUORVANE_UNIT_ONLY=ON -DQUORVANE_WARNINGS_AS_ERRORS=ON
cmake --build build-sanitize -j "$jobs"

status=0
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ctest -L unit --output-on-failure -j "$jobs") || status=1
(cd build && ctest --output-on-failure -j "$jobs" -L 'unit|page') || status=1
# The windows tier starts with the cross compile, which takes every core: the browser tests of
# the page tier, run beside it on two cores, were starved past their time limits.
(cd build && ctest --output-on-failure -j "$jobs" -L windows) || status=1
# The e2e tests share nothing but each starts its own display; run them one at a time.
(cd build && ctest --output-on-failure -L e2e) || status=1

# Fuzzing: the bridge's message parser, its dispatch decision and the page server, each for a
# minute from its committed corpus, in a clang build of their own (libFuzzer, ASan, UBSan).
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
    -DQUORVANE_UNIT_ONLY=ON -DQUORVANE_FUZZ=ON \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
cmake --build build-fuzz -j "$jobs" --target fuzz-bridge_message fuzz-bridge_dispatch fuzz-page_server
(cd build-fuzz && ctest -L fuzz --output-on-failure -j "$jobs") || status=1

if ((status == 0)); then echo "all test tiers passed"; else echo "some tests failed"; fi
exit $status
