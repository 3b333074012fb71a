#!/usr/bin/env bash
# Builds quilmark and runs a nightly update on a scratch copy of a sample BBS, then
# shows where the published list, the log and the packets are, one line per packet.
# What the build needs is installed first when it is missing (tools/setup.sh).
#   tools/run_sample.sh [sample] [extra switches...]
# sample: a directory of examples/, wwiv5-bbs (a WWIV 5 system, the default) or sample-bbs.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/setup.sh" sample
# CMake's notes (tests left out without GoogleTest) go to standard error and stay.
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target quilmark quilmark-pkt >/dev/null

sample=wwiv5-bbs
if [ $# -gt 0 ] && [ "${1#/}" = "$1" ]; then sample=$1; shift; fi
if [ ! -d "$top/examples/$sample" ]; then
  echo "No such sample: examples/$sample" >&2
  exit 2
fi

run="$(mktemp -d "${TMPDIR:-/tmp}/quilmark-sample.XXXXXX")"
cp -r "$top/examples/$sample/." "$run/"
cd "$run"
set +e
"$top/build/quilmark" /N:RUSHNET /A:0 /R /E /O /S /M /L "$@"
level=$?
set -e

# File names keep the case of the tree they are in, so look them up ignoring case.
found() { find "$1" -maxdepth 1 -iname "$2" -print -quit; }
net="$(found "$run" NET)"
p100="$(found "$net" P100.NET)"
echo
echo "Errorlevel:     $level"
echo "Published list: $(found "$net" SUBS.LST)"
echo "Log:            $(found "$run" QUILMARK.LOG)"
echo "Packets:        ${p100:-none}"
echo
if [ -n "$p100" ]; then "$top/build/quilmark-pkt" "$p100"; fi
exit "$level"
