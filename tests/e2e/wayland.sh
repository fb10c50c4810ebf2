#!/usr/bin/env bash
# The clipboard option on Wayland: the installed window on weston (its X11 backend on an Xvfb of its
# own, the kiosk shell), worked with xdotool through weston's window, read back with wl-paste.
# weston keeps its own copy of the selection, so what Morlix leaves there outlives it.
#  - quit at 2 s: the empty text reached weston before the connection closed; nothing is left;
#  - focus away and back at 3.5 s (wl-paste takes the keyboard focus for a moment, and weston offers
#    the selection again when it returns): still cleared 10 s after the copy, not later.
# Usage: wayland.sh BUILD_DIR. Exit status 77 (skipped) where weston or wl-clipboard is missing.
set -euo pipefail
build=$(cd "$1" && pwd)
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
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

now() { date +%s.%N; }
since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.2f", a - b }'; }
pasted() { timeout 3 wl-paste --no-newline 2>/dev/null || true; }

# Starts the window on Wayland and waits until weston has configured it (the protocol log says so).
starts=0
start() {
    starts=$((starts + 1))
    local log=$work/app-$starts.log
    unset QT_QPA_PLATFORM
    WAYLAND_DEBUG=client QT_QPA_PLATFORM=wayland HOME=$work "$work/folder/Morlix.AppDir/AppRun" \
        >"$log" 2>&1 &
    app=$!
    for _ in $(seq 200); do grep -q 'ack_configure' "$log" 2>/dev/null && break; sleep 0.05; done
    grep -q 'ack_configure' "$log" || fail "the window did not appear: $(tail -5 "$log")"
    sleep 0.5
}
# Types the master password, moves to the tree (which selects its first string), makes and copies.
make_and_copy() {
    xdotool mousemove --window "$output" 400 300
    xdotool type --delay 30 'tbxrbw456&'
    xdotool key Tab
    sleep 0.2
    xdotool key alt+m
    sleep 0.3
    xdotool key ctrl+shift+c
    copied_at=$(now)
    local got=
    for _ in $(seq 20); do got=$(pasted) && [[ $got == "$password" ]] && break; sleep 0.1; done
    [[ $got == "$password" ]] || fail "the clipboard holds '$got' after Copy"
}

# Quit at 2 s: nothing of the password is left with weston.
wl-copy 'before'
start
make_and_copy
while awk -v s="$(since "$copied_at")" 'BEGIN { exit !(s < 2) }'; do sleep 0.05; done
xdotool key ctrl+q
for _ in $(seq 60); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app" 2>/dev/null && fail "Ctrl+Q did not quit the window"
app=''
left=$(pasted)
[[ -z $left ]] || fail "after quitting at 2 s the clipboard holds '$left'"
echo "ok: quit at 2 s leaves an empty clipboard"

# Focus away and back at 3.5 s; then wl-paste, which takes the focus each time, until it is empty.
start
make_and_copy
while awk -v s="$(since "$copied_at")" 'BEGIN { exit !(s < 3.5) }'; do sleep 0.05; done
[[ $(pasted) == "$password" ]] || fail "cleared before 3.5 s"
while [[ $(pasted) == "$password" ]]; do
    awk -v s="$(since "$copied_at")" 'BEGIN { exit !(s > 12) }' &&
        fail "the password is still there $(since "$copied_at") s after the copy"
    sleep 0.2
done
cleared=$(since "$copied_at")
awk -v s="$cleared" 'BEGIN { exit !(s >= 9.5) }' || fail "cleared after $cleared s, before 10 s"
echo "ok: focus away and back at 3.5 s, cleared $cleared s after the copy"
