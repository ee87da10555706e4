#!/bin/bash
# Runs each libFuzzer target for a bounded time, starting from the seeds in
# corpus/. Fails when a target crashes, trips a sanitizer or an invariant.
# Usage: tests/fuzz/run-fuzzers.sh <build-dir> [seconds per target, default 20]
set -u
build=${1:?usage: $0 <build-dir> [seconds per target]}
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
for target in fuzz_parse_version fuzz_version_response; do
  binary=""
  for candidate in "$build/tests/fuzz/$target" "$build/fuzz/$target" "$build/$target"; do
    if [ -x "$candidate" ]; then binary=$candidate; break; fi
  done
  if [ -z "$binary" ]; then
    echo "$target: not built in $build (configure with -DORVANE_FUZZ=ON, clang)" >&2
    status=1
    continue
  fi
  # The seeds are copied so the run's discoveries never land in the tree.
  work=$(mktemp -d)
  cp "$here/corpus/$target"/* "$work/" 2>/dev/null
  args=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
        -artifact_prefix="$artifacts/$target-")
  if [ -f "$here/$target.dict" ]; then args+=(-dict="$here/$target.dict"); fi
  log="$artifacts/$target.log"
  if "$binary" "${args[@]}" "$work" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    echo "$target: ok, ${runs:-?} inputs in ${seconds}s"
  else
    echo "$target: FAILED (log: $log; crashing input under $artifacts/)" >&2
    tail -n 30 "$log" >&2
    status=1
  fi
  rm -rf "$work"
done
exit $status
