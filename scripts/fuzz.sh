#!/usr/bin/env bash
# Builds the libFuzzer targets with ASan and UBSan (clang) and runs each for SECONDS (default 60),
# starting from the committed seed corpus. A long run: scripts/fuzz.sh 3600
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh fuzz
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DMORLIX_FUZZERS=ON -DMORLIX_SANITIZE=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_strings fuzz_settings
for target in strings settings; do
    corpus=build-fuzz/corpus-$target
    mkdir -p "$corpus"
    for seed in fuzz/corpus/$target/*; do
        [[ -e $corpus/${seed##*/} ]] || cp "$seed" "$corpus/"
    done
    echo "== fuzz_$target for ${seconds}s"
    build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=16384 -timeout=10 \
        -print_final_stats=1 "$corpus" 2>&1 | grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss|==[0-9]+==ERROR|SUMMARY)' || true
    # libFuzzer writes crash-* files for every finding: none may exist.
    findings=$(find . -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' \
        -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*')
    if [[ -n $findings ]]; then
        echo "fuzz_$target found failing inputs:" $findings
        exit 1
    fi
done
