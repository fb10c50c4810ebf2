#!/usr/bin/env bash
# Start-up and resident memory of the window beside the floor (a Qt Widgets window that shows one
# line of text), on one Xvfb, runs alternating, medians. Start-up is from the fork to the window's
# MapNotify, on the wall clock and in the processor time the program used until then (which holds on a
# busy machine); memory is VmRSS after the window has been idle for 1.5 s.
# Usage: bench/startup.sh BUILD_DIR [RUNS] (scripts/bench.sh builds the programs and calls it).
set -euo pipefail
build=$1
runs=${2:-15}
probe=$build/bench/morlix_startup_probe
floor=$build/bench/morlix_floor
window=$build/src/morlix
for program in "$probe" "$floor" "$window"; do
    [[ -x $program ]] || { echo "startup.sh: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
trap '[[ -n $xvfb ]] && kill "$xvfb"; rm -rf "$work"' EXIT
# A portable folder of its own with a small tree, as a user's first weeks leave it. The window finds
# its files by its real path, so it is copied, not linked.
mkdir -p "$work/Morlix/Morlix.AppDir/usr/bin" "$work/runtime"
chmod 700 "$work/runtime"
cp "$window" "$work/Morlix/Morlix.AppDir/usr/bin/morlix"
for folder in Mail Shops Work Banks; do
    echo "$folder"
    for i in 1 2 3 4 5 6 7 8; do echo "    ${folder,,}-site$i.example.org"; done
done >"$work/Morlix/morlixstrings.txt"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR=$work/runtime

measure() { # name program: one run, "wall-ms processor-ms kB" appended to $work/name
    "$probe" 1500 "$2" >>"$work/$1" || { echo "startup.sh: $2 showed no window" >&2; exit 1; }
}
# One run each first, so that both start from a warm page cache.
measure warmup "$floor"
measure warmup "$work/Morlix/Morlix.AppDir/usr/bin/morlix"
for _ in $(seq "$runs"); do
    measure floor "$floor"
    measure morlix "$work/Morlix/Morlix.AppDir/usr/bin/morlix"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { cut -d' ' -f"$2" "$work/$1" | median; }
echo "Start-up to a visible window and resident memory when idle, median of $runs runs each, one Xvfb"
echo "(load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors):"
awk -v fw="$(column floor 1)" -v fp="$(column floor 2)" -v fk="$(column floor 3)" \
    -v mw="$(column morlix 1)" -v mp="$(column morlix 2)" -v mk="$(column morlix 3)" 'BEGIN {
    printf "  %-8s %12s %16s %14s\n", "", "start-up", "its processor", "resident"
    printf "  %-8s %9.1f ms %13.1f ms %10.1f MiB\n", "floor", fw, fp, fk / 1024
    printf "  %-8s %9.1f ms %13.1f ms %10.1f MiB\n", "morlix", mw, mp, mk / 1024
    printf "  %-8s %11.2fx %15.2fx %13.2fx\n", "ratio", mw / fw, mp / fp, mk / fk
}'

# Where the difference sits, mapping by mapping (one more run of each with its smaps kept).
STARTUPPROBE_SMAPS=$work/floor.smaps "$probe" 1500 "$floor" >/dev/null
STARTUPPROBE_SMAPS=$work/morlix.smaps "$probe" 1500 "$work/Morlix/Morlix.AppDir/usr/bin/morlix" >/dev/null
# Most resident pages are clean pages of libraries and fonts, which other programs running them share;
# the dirty ones (heap, stacks, relocated data) are this program's alone.
dirty_kb() { awk '/^Private_Dirty:/ { kb += $2 } END { print kb }' "$1"; }
awk -v f="$(dirty_kb "$work/floor.smaps")" -v m="$(dirty_kb "$work/morlix.smaps")" 'BEGIN {
    printf "Written memory (Private_Dirty, one run each): floor %.1f MiB, morlix %.1f MiB (%.2fx)\n",
        f / 1024, m / 1024, m / f }'
echo "Resident kB by mapping, the largest differences (one run each):"
awk '/^[0-9a-f]+-[0-9a-f]+ / { name = "[anonymous]"; if (NF >= 6) { name = $6; sub(/.*\//, "", name) } }
     /^Rss:/ { rss[FILENAME == ARGV[1] ? "f" : "m", name] += $2; names[name] = 1 }
     END { for (n in names) printf "%d %s %d %d\n", rss["m", n] - rss["f", n], n, rss["f", n], rss["m", n] }' \
    "$work/floor.smaps" "$work/morlix.smaps" | sort -rn | head -12 |
    awk '{ printf "  %-32s floor %6d  morlix %6d  %+6d\n", $2, $3, $4, $1 }'
