#!/usr/bin/env bash
# Builds Morlix, lays it out in the portable folder and starts it.
# The portable folder (default: ./portable, or $MORLIX_PORTABLE) holds your strings and settings;
# it is outside the build directory, so a rebuild or "rm -rf build" never touches them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
portable=${MORLIX_PORTABLE:-$PWD/portable}
# The same build directory and type as scripts/test.sh, so that switching between them rebuilds nothing.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target morlix morlix-cli
cmake --install build --prefix "$portable" >/dev/null
echo "Morlix is in $portable (strings: morlixstrings.txt, settings: morlix.ini)"
exec "$portable/Morlix.AppDir/AppRun" "$@"
