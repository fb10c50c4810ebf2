#!/usr/bin/env bash
# The window on the AT-SPI accessibility bus, as a screen reader hears it: a private session bus
# (dbus-run-session) with the accessibility bus of at-spi2-core, the installed window on an Xvfb of
# its own, and atspi.py (pyatspi) listening while xdotool types the master password with Hide on and
# then off, and makes a password. Every focusable control is named; no event carries a typed
# character; the made password is announced.
# Usage: atspi.sh BUILD_DIR (with MORLIX_VERSION set, as CTest does). Exit status 77 (skipped) where
# at-spi2-core or python3-pyatspi is missing.
set -euo pipefail
version=${MORLIX_VERSION:?the project version, set by CTest}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

if [[ ${MORLIX_ATSPI_SESSION:-} != 1 ]]; then
    launcher=/usr/libexec/at-spi-bus-launcher
    [[ -x $launcher ]] || skip "no $launcher (Debian's at-spi2-core)"
    command -v dbus-run-session >/dev/null || skip "no dbus-run-session (Debian's dbus-daemon)"
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "no pyatspi for /usr/bin/python3 (python3-pyatspi)"
    for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || skip "$tool is missing"; done
    MORLIX_ATSPI_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/folder" >/dev/null
printf 'HFPTW3042\nEmail\n' >"$work/folder/morlixstrings.txt"
typed='Qz7#Kq' # none of these in any label, name or mask of the window

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" HOME=$work
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)
sleep 0.5
unset QT_QPA_PLATFORM
# Qt joins the accessibility bus when a screen reader is running; here none is.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/folder/Morlix.AppDir/AppRun" >"$work/app.log" 2>&1 &
pids+=($!)
wid=$(timeout 20 xdotool search --sync --name "^Morlix ${version//./\\.} - strong unique passwords\$" | head -1)
[[ -n $wid ]] || fail "the window did not appear: $(cat "$work/app.log")"

/usr/bin/python3 "$here/atspi.py" 8 "$typed" HFPTW3042 >"$work/heard.log" 2>&1 &
listener=$!
for _ in $(seq 100); do grep -q listening "$work/heard.log" && break; sleep 0.1; done
grep -q listening "$work/heard.log" || fail "the listener did not start: $(cat "$work/heard.log")"

menubar=20
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.3; }
click 150 $((menubar + 15)) # the master password field, Hide on
xdotool type --delay 60 "${typed:0:4}"
click 300 $((menubar + 16)) # Hide off
click 200 $((menubar + 15))
xdotool key End
xdotool type --delay 60 "${typed:4}"
click 60 $((menubar + 42)) # the first public string
click 280 $((menubar + 288)) # Make Morlix
status=0
wait "$listener" || status=$?
cat "$work/heard.log"
((status == 0)) || fail "the accessibility bus heard what it must not, or missed what it must"
echo "ok: the bus heard no typed character, every control named, the password announced"
