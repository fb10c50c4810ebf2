#!/usr/bin/env bash
# Takes the README's screenshots of the main window and the character set dialog under Xvfb.
# Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh screenshots
build=${1:-build}
work=$(mktemp -d)
trap 'kill ${app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/Morlix" >/dev/null
printf 'example.org\nMail\n    mail.example.com\n    posteo.example\nBanking\n    bank.example\nForum\n' \
    >"$work/Morlix/morlixstrings.txt"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM
"$work/Morlix/Morlix.AppDir/AppRun" >/dev/null 2>&1 &
app=$!
wid=$(timeout 20 xdotool search --sync --name '^Morlix 2' | head -1)
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.3; }
click 150 35
xdotool type --delay 20 'a master password'
click 60 62
xdotool key ctrl+Return
sleep 1 # the password's fingerprint shows a moment after the typing stops
import -window "$wid" docs/screenshot-main.png
xdotool key ctrl+o
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Character Set Settings$' | head -1)
sleep 0.5
import -window "$dialog" docs/screenshot-dialog.png
xdotool mousemove --window "$dialog" 20 20 key Escape
kill "$app"
wait "$app" 2>/dev/null || true

# The first start (no strings file yet) with fonts shown larger, as on a desktop set to 120 dpi.
rm "$work/Morlix/morlixstrings.txt"
QT_FONT_DPI=120 "$work/Morlix/Morlix.AppDir/AppRun" >/dev/null 2>&1 &
app=$!
wid=$(timeout 20 xdotool search --sync --name '^Morlix 2' | head -1)
sleep 0.5
import -window "$wid" docs/screenshot-first-start-large.png
echo "docs/screenshot-main.png docs/screenshot-dialog.png docs/screenshot-first-start-large.png"
