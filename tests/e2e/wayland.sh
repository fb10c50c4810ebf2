#!/usr/bin/env bash
# The clipboard option on Wayland: the installed window on weston (its X11 backend on an Xvfb of its
# own, the kiosk shell), worked with xdotool through weston's window, read back with wl-paste.
# weston keeps its own copy of the selection, so what Morlix leaves there outlives it.
#  - quit at 2 s: the empty text reached weston before the connection closed; nothing is left;
#  - focus away and back at 3.5 s (wl-paste takes the keyboard focus for a moment, and weston offers
#    the selection again when it returns): still cleared 10 s after the copy, not later.
# Times come from the window's own protocol log (WAYLAND_DEBUG stamps each request with the wall
# clock), so a busy machine that delays a key press or a paste does not move the copy or the clear.
# Usage: wayland.sh BUILD_DIR. Exit status 77 (skipped) where weston or wl-clipboard is missing.
set -euo pipefail
build=$(cd "$1" && pwd)
skip() { echo "SKIP: $*"; exit 77; }
log=''
# A failure shows what the window said (its own lines, not the protocol log) and weston's last lines.
fail() {
    echo "FAIL: $*"
    if [[ -n $log && -s $log ]]; then
        echo "--- the window's output (protocol lines left out):"
        grep -v -E '^\[ *[0-9]+\.[0-9]+\] ' "$log" | tail -40 || true
    fi
    [[ -s ${work:-}/weston.log ]] && { echo "--- weston:"; tail -10 "$work/weston.log"; }
    exit 1
}
for tool in weston wl-paste wl-copy Xvfb xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/deps.sh test installs it)"
done

work=$(mktemp -d)
xvfb='' compositor='' app=''
cleanup() {
    kill $app $compositor $xvfb 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/folder" >/dev/null
printf 'HFPTW3042\nEmail\n' >"$work/folder/morlixstrings.txt"
printf '[General]\nClearClipboardAfterSeconds=10\n' >"$work/folder/morlix.ini"
password='2`qFOhccrgI73CzU' # HFPTW3042 with tbxrbw456&, MD2, all printable characters

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=morlix-test
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=x11-backend.so --shell=kiosk-shell.so --socket="$WAYLAND_DISPLAY" --width=800 \
    --height=600 --idle-time=0 >"$work/weston.log" 2>&1 &
compositor=$!
for _ in $(seq 100); do [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] && break; sleep 0.05; done
[[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] || skip "weston did not start here: $(tail -3 "$work/weston.log")"
output=$(timeout 10 xdotool search --sync --class '^Weston Compositor$' | head -1) ||
    fail "weston's window did not appear: $(tail -5 "$work/weston.log")"

# Microseconds of the wall clock modulo 2^32, as libwayland's WAYLAND_DEBUG stamps its lines.
now() { echo $((($(date +%s%N) / 1000) & 0xFFFFFFFF)); }
# Seconds from $1 to $2 (or to now), across the wrap of the 32-bit stamps.
seconds() {
    local d=$(((${2:-$(now)} - $1) & 0xFFFFFFFF))
    ((d < 0x80000000)) || d=$((d - 0x100000000))
    awk -v d="$d" 'BEGIN { printf "%.2f", d / 1e6 }'
}
# True when $1 > $2 (seconds).
over() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# The stamps of the window's selections (its copy, its clearing), one a line.
selections() {
    sed -n -E 's/^\[ *([0-9]+)\.([0-9]{3})\] +-> wl_data_device@[0-9]+\.set_selection\(wl_data_source@.*/\1\2/p' \
        "$log" | sed -E 's/^0+([0-9])/\1/'
}
# Waits until the window has set its selection more than $1 times (a key press may be slow to
# arrive on a busy machine: the window's own request is the event), prints that selection's stamp.
selection_after() {
    local stamp
    for _ in $(seq 400); do
        stamp=$(selections | sed -n "$(($1 + 1))p")
        [[ -n $stamp ]] && { echo "$stamp"; return; }
        kill -0 "$app" 2>/dev/null || break
        sleep 0.05
    done
    return 1
}
# Reads the clipboard into $got, and when the read started into $read_at; a wl-paste that timed out
# read nothing and is tried again ("nothing is copied" reads as empty).
paste() {
    local status
    for _ in 1 2 3; do
        read_at=$(now)
        status=0
        got=$(timeout 10 wl-paste --no-newline 2>/dev/null) || status=$?
        ((status != 124)) && return 0
    done
    fail "wl-paste timed out three times"
}

# Starts the window on Wayland and waits until weston has configured it (the protocol log says so).
starts=0
start() {
    starts=$((starts + 1))
    log=$work/app-$starts.log
    unset QT_QPA_PLATFORM
    # Under the sanitizers the window's memory errors still end it, but not the leak check: Qt's
    # Wayland platform leaves its selection's proxies (and the data they hold) to the end of the
    # connection, and a plugin that is unloaded by then cannot be named in a suppression.
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        WAYLAND_DEBUG=client QT_QPA_PLATFORM=wayland HOME=$work "$work/folder/Morlix.AppDir/AppRun" \
        >"$log" 2>&1 &
    app=$!
    for _ in $(seq 400); do grep -q 'ack_configure' "$log" 2>/dev/null && break; sleep 0.05; done
    grep -q 'ack_configure' "$log" || fail "the window did not appear"
    sleep 0.5
}
# Types the master password, moves to the tree (which selects its first string), makes and copies;
# $copy is the number of the window's selection that holds the copy, $copied_at its stamp.
make_and_copy() {
    xdotool mousemove --window "$output" 400 300
    xdotool type --delay 30 'tbxrbw456&'
    xdotool key Tab
    sleep 0.2
    xdotool key alt+m
    sleep 0.3
    local before
    before=$(selections | wc -l)
    xdotool key ctrl+shift+c
    copy=$((before + 1))
    copied_at=$(selection_after "$before") || fail "Copy set no selection"
    paste
    [[ $got == "$password" ]] || fail "the clipboard holds '$got' after Copy"
}
# Waits for the window to end (bounded only against a hang) and fails unless it ended well.
ended() {
    for _ in $(seq 600); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$app" 2>/dev/null && fail "$1 did not quit the window"
    local status=0
    wait "$app" || status=$?
    app=''
    ((status == 0)) || fail "the window ended with status $status at $1"
}

# Quit at 2 s: nothing of the password is left with weston.
wl-copy 'before'
start
make_and_copy
while ! over "$(seconds "$copied_at")" 2; do sleep 0.05; done
xdotool key ctrl+q
ended Ctrl+Q
# The window put the empty text on the clipboard as it quit, and waited until weston took it (asked
# that selection for it): weston drops what a client sent just before it hung up, and would keep
# the password.
[[ $(selections | wc -l) == $((copy + 1)) ]] || fail "the window did not clear the clipboard as it quit"
awk 'match($0, /-> wl_data_device@[0-9]+\.set_selection\(wl_data_source@[0-9]+/) {
         id = substr($0, RSTART, RLENGTH); sub(/.*@/, "", id); taken = 0; next
     }
     id != "" && index($0, "] wl_data_source@" id ".send(") { taken = 1 }
     END { exit !taken }' "$log" || fail "the window ended before weston took the empty text"
paste
[[ -z $got ]] || fail "after quitting at 2 s the clipboard holds '$got'"
echo "ok: quit at 2 s leaves an empty clipboard"

# Focus away and back at 3.5 s; then wl-paste, which takes the focus each time, until it is empty.
# The window clears 10 s after its copy, no sooner, and a stated 1 s later at most (a busy machine
# runs its timer late); no read started later than that finds the password.
slack=1
start
make_and_copy
while ! over "$(seconds "$copied_at")" 3.5; do sleep 0.05; done
paste
[[ $got == "$password" ]] || fail "cleared before 3.5 s"
while paste && [[ $got == "$password" ]]; do
    still=$(seconds "$copied_at" "$read_at")
    over "$still" $((10 + slack)) && fail "the password was still there $still s after the copy"
    sleep 0.2
done
[[ -z $got ]] || fail "the clipboard holds '$got' instead of the empty text"
cleared_at=$(selection_after "$copy") || fail "the window did not clear the clipboard"
cleared=$(seconds "$copied_at" "$cleared_at")
over 9.99 "$cleared" && fail "cleared $cleared s after the copy, before 10 s"
over "$cleared" $((10 + slack)) && fail "cleared $cleared s after the copy, later than $((10 + slack)) s"
echo "ok: focus away and back at 3.5 s, cleared $cleared s after the copy (last found at $still s)"
