#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them; extra arguments go to Google Benchmark
# (for example --benchmark_filter=Derive).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMORLIX_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target morlix_bench
exec build-bench/bench/portable/Morlix.AppDir/usr/bin/morlix_bench "$@"
