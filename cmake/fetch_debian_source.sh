#!/usr/bin/env bash
# Fetches one Debian source package into a folder, from the archives this machine installs its
# binary packages from: their entries are turned into source entries in a private apt state, so
# the machine's own apt configuration is read, never changed. apt checks the archive's signature
# and the files' hashes as for any install.
# Usage: fetch_debian_source.sh PACKAGE VERSION DESTINATION (VERSION may be empty: the newest)
set -euo pipefail
package=$1
version=$2
destination=$3

state=$destination/apt-state
rm -rf "$state"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/parts"

shopt -s nullglob
for file in /etc/apt/sources.list.d/*.sources; do
    sed -E 's/^Types:.*/Types: deb-src/' "$file" >"$state/parts/$(basename "$file")"
done
: >"$state/sources.list"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] && sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$file" >>"$state/sources.list"
done

options=(
    -o "Dir::Etc::SourceList=$state/sources.list"
    -o "Dir::Etc::SourceParts=$state/parts"
    -o "Dir::State::Lists=$state/lists"
    -o "Dir::Cache=$state/cache"
    -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=$(id -un)"
)
apt-get "${options[@]}" -qq update
cd "$destination"
apt-get "${options[@]}" -qq --only-source source "$package${version:+=$version}"
rm -rf "$state"
