#!/usr/bin/env bash
# Runs one build of the Windows program under wine and checks that it ends with status 101 and
# that its standard error holds each expected line, in the order given (other lines may come
# between them).
# Usage: expect_start.sh RUNNER EXE LINE...
set -euo pipefail
runner=$1
exe=$2
shift 2

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
"$runner" --program "$exe" 2>"$errors" || status=$?
echo "--- standard error of $(basename "$exe"), status $status:"
cat "$errors"
echo "---"

failed=0
if ((status != 101)); then
    echo "FAILED: status $status, expected 101"
    failed=1
fi
expected=("$@")
next=0
while IFS= read -r line && ((next < ${#expected[@]})); do
    line=${line%$'\r'}
    if [[ $line == "${expected[next]}" ]]; then
        next=$((next + 1))
    fi
done <"$errors"
if ((next < ${#expected[@]})); then
    echo "FAILED: missing, in this order: ${expected[next]}"
    failed=1
fi
exit $failed
