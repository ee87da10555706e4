#!/bin/sh
# Builds the Release benchmarks and prints the launcher's figures beside the
# toolkit floor's: time to first frame, peak memory and the start-up phases;
# the map and the first painted pixel seen from outside; idle CPU and
# wake-ups, shown and hidden; tray click to window shown; frame cost and
# texture decoding. Usage: bench/run-benchmarks.sh [runs]
#        bench/run-benchmarks.sh RUNS --compare NAME=[VAR=VALUE,...][@BINARY] ...
# sets variants of the first-frame build side by side (see run_benchmarks.py).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=ON -DORVANE_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target orvane-studio-launcher bench_floor bench_launcher_first_frame bench_textures bench_frame bench_window_watch orvane-studio-launcher-e2e >/dev/null
runs="${1:-11}"
[ $# -gt 0 ] && shift
exec /usr/bin/python3 bench/run_benchmarks.py build-bench "$runs" "$@"
