#!/usr/bin/env bash
# Builds Morlix with its tests and runs them all (headless; the end-to-end test starts its own Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
builddir=${MORLIX_BUILD_DIR:-build}
cmake -S . -B "$builddir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "$@" >/dev/null
cmake --build "$builddir" -j"$(nproc)"
ctest --test-dir "$builddir" --output-on-failure -j"$(nproc)"
