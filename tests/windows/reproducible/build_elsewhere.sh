#!/usr/bin/env bash
# Copies the source tree's files into WORK/source, configures the Windows cross build from there
# into WORK/build, builds only quorvane.exe and compares it byte for byte with FIRST_EXE, the
# one the tier's cross build made from the tree itself. Both folders differ from the first
# build's, so any folder of the build machine that reaches the program makes the bytes differ.
# Usage: build_elsewhere.sh SOURCE MAIN_BUILD WORK FIRST_EXE CONFIGURE_ARGUMENT...
set -euo pipefail
source=$1
main_build=$2
work=$3
first_exe=$4
shift 4

rm -rf "$work"
mkdir -p "$work/source"

# The files git knows of and the new ones it does not ignore, without any build tree in the
# source tree: what a second checkout would hold, with the edits not yet committed.
build_inside=$(realpath --relative-base="$source" "$main_build")
git -C "$source" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
        [[ $build_inside != /* && $file == "$build_inside"/* ]] && continue
        [[ -e $source/$file ]] && printf '%s\0' "$file"
    done |
    tar -C "$source" --null --files-from=- -cf - | tar -C "$work/source" -xf -

# Nothing compiled through a cache: the objects are the compiler's own.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

cmake -S "$work/source" -B "$work/build" "$@" >"$work/configure.log" ||
    { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" -j 4 --target quorvane

second_exe=$work/build/program/quorvane.exe
if ! cmp "$first_exe" "$second_exe"; then
    echo "quorvane.exe differs when built from $work/source into $work/build:"
    cmp -l "$first_exe" "$second_exe" | head -n 20
    exit 1
fi
echo "quorvane.exe is the same, $(stat -c %s "$second_exe") bytes, built from another folder"
rm -rf "$work"
