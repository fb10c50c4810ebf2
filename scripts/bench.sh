#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them, then the window's start-up and memory at rest beside
# the floor (bench/startup.sh). Extra arguments go to Google Benchmark (for example
# --benchmark_filter=Derive) and skip the start-up figure; "scripts/bench.sh startup [RUNS]" runs only that.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMORLIX_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target morlix_bench morlix morlix_floor morlix_startup_probe
if [[ ${1:-} == startup ]]; then
    shift
    exec bench/startup.sh build-bench "$@"
fi
build-bench/bench/portable/Morlix.AppDir/usr/bin/morlix_bench "$@"
if (($# == 0)); then bench/startup.sh build-bench; fi
