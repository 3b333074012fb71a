#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on a copy of
# its seed corpus (fuzz/corpus/<target>/), so the checkout stays clean.
#   tools/fuzz.sh [--seconds N] [target...]     (default 8 seconds a target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=8
if [ "${1:-}" = "--seconds" ]; then seconds=$2; shift 2; fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(subs_line fill_infr bbslist categ vulgar command config config_json packets)

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILMARK_FUZZ=ON -DQUILMARK_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  [ -d "fuzz/corpus/$t" ] && cp -r "fuzz/corpus/$t/." "$work/$t/"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  if ASAN_OPTIONS=detect_leaks=1 build-fuzz/fuzz/${t}_fuzz "${dict[@]}" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=1024 -max_len=8192 -artifact_prefix="$work/$t-" "$work/$t" \
      >"$work/$t.log" 2>&1; then
    runs=$(grep -m1 -E '^#[0-9]+[[:space:]]+DONE' "$work/$t.log" | grep -oE '^#[0-9]+' | tr -d '#')
    echo "$t: ${runs:-?} executions in ${seconds}s, nothing found"
  else
    echo "$t: FAILED"; tail -40 "$work/$t.log"; status=1
    cp "$work/$t"-* . 2>/dev/null || true
  fi
done
exit $status
