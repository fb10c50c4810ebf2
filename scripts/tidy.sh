#!/usr/bin/env bash
# clang-tidy, with the repository's .clang-tidy, over Morlix's own .cpp files (not the generated moc,
# uic and resource files) and the headers they include; every finding is an error. It reads the
# compile database of a build (./build, or MORLIX_BUILD_DIR) and brings that build up to date
# first, since the sources include the generated headers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
builddir=${MORLIX_BUILD_DIR:-build}
if [[ -f $builddir/CMakeCache.txt ]]; then
    cmake -B "$builddir" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
else
    cmake --preset release -B "$builddir" >/dev/null
fi
cmake --build "$builddir" -j"$(nproc)" >/dev/null
# The database names the sources by their real path; a run that matched none would pass unseen.
root=$(pwd -P)
grep -qF "\"file\": \"$root/src/" "$builddir/compile_commands.json" \
    || { echo "tidy.sh: $builddir/compile_commands.json names no file of $root/src" >&2; exit 1; }
pattern="^$(sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"$root")/(src|tests|bench|fuzz)/"
# Only the findings: not each file's command line, the count of warnings suppressed in Qt's and the
# system's headers, or the colours run-clang-tidy always asks for.
run-clang-tidy -p "$builddir" -quiet -j"$(nproc)" "$pattern" 2>&1 \
    | sed -E 's/\x1b\[[0-9;]*m//g; /^[0-9]+ warnings? generated\.$/d; /^clang-tidy(-[0-9]+)? /d'
echo "clang-tidy: no findings"
