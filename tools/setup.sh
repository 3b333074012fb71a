#!/usr/bin/env bash
# Installs what a build needs and a fresh Debian-like machine lacks, so that the README's
# two commands work from a new clone: as root through apt-get, otherwise it names the one
# apt-get line to run and fails. Elsewhere (no dpkg) it leaves the check to CMake.
#   tools/setup.sh sample   what the programs need: CMake and nlohmann/json
#   tools/setup.sh tests    the same, GoogleTest, and the JSON Schema validator that checks
#                           the exported list, for the tests
set -euo pipefail

case "${1:-}" in
  sample) packages=(cmake nlohmann-json3-dev) ;;
  tests) packages=(cmake libgtest-dev nlohmann-json3-dev python3-jsonschema) ;;
  *)
    echo "usage: tools/setup.sh sample|tests" >&2
    exit 64
    ;;
esac

command -v dpkg-query >/dev/null 2>&1 || exit 0
missing=()
for p in "${packages[@]}"; do
  # A package removed with its configuration kept is known to dpkg but not installed.
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q ' installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "Missing: ${missing[*]}. Install them as root, then run this again:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]}..." >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q "${missing[@]}"
