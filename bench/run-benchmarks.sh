#!/bin/sh
# Builds the Release benchmarks and prints the launcher's figures beside the
# toolkit floor's: time to first frame, peak memory, idle CPU, frame cost and
# texture decoding. Usage: bench/run-benchmarks.sh [runs]
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target orvane-studio-launcher bench_floor bench_launcher_first_frame bench_textures bench_frame >/dev/null
exec /usr/bin/python3 bench/run_benchmarks.py build-bench "${1:-11}"
