#!/usr/bin/env bash
# Builds Morlix with its tests and runs them all (headless; the end-to-end test starts its own Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
# MORLIX_PRESET: release (the default, in ./build), debug or sanitize (in build-debug, build-sanitize),
# from CMakePresets.json; MORLIX_BUILD_DIR picks another folder, and arguments go on to cmake.
preset=${MORLIX_PRESET:-release}
if [[ $preset == release ]]; then builddir=build; else builddir=build-$preset; fi
builddir=${MORLIX_BUILD_DIR:-$builddir}
cmake --preset "$preset" -S . -B "$builddir" "$@" >/dev/null
cmake --build "$builddir" -j"$(nproc)"
ctest --test-dir "$builddir" --output-on-failure -j"$(nproc)"
