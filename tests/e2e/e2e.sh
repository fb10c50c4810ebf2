#!/usr/bin/env bash
# End to end: the installed application in a real X server, worked with the mouse and keyboard.
# Usage: e2e.sh BUILD_DIR            the folder that `cmake --install BUILD_DIR` lays out
#        e2e.sh --archive ARCHIVE    the folder that the portable archive unpacks to
set -euo pipefail
version=${MORLIX_VERSION:?the project version, set by CTest}
title="^Morlix ${version//./\\.} - strong unique passwords\$" # the main window's title, dots escaped
work=$(mktemp -d)
cleanup() {
    [[ -n ${app:-} ]] && kill "$app" 2>/dev/null || true
    [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Retries a check for up to ten seconds: a slow machine may take a while to react to a click.
eventually() {
    for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
    return 1
}

# A portable folder laid out by the install step or unpacked, with a strings file of our own.
if [[ $1 == --archive ]]; then
    tar -xzf "$2" -C "$work"
else
    cmake --install "$1" --prefix "$work/Morlix" >/dev/null
fi
printf 'HFPTW3042\r\nEmail\r\n    example.org\r\n\r\n' >"$work/Morlix/morlixstrings.txt"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM
# Whatever the application writes anywhere lands in $work, where the secret check looks.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
    XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

"$work/Morlix/Morlix.AppDir/AppRun" >"$work/app.log" 2>&1 &
app=$!
wid=$(timeout 20 xdotool search --sync --name "$title" | head -1)
[[ -n $wid ]] || fail "the main window did not appear"

# Window coordinates are the central widget's plus the menu bar (about 20 pixels high).
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.3; }
menubar=20
click 150 $((menubar + 15))            # the master password field
xdotool type --delay 30 'tbxrbw456&'
click 60 $((menubar + 42))             # the first public string, HFPTW3042
# The wheel over the hash function box on the way: without the focus it must pick nothing else.
xdotool mousemove --window "$wid" 120 $((menubar + 251)) click 5 click 5 click 4 click 5
sleep 0.3
click 280 $((menubar + 288))           # Make Morlix
click 288 $((menubar + 390))           # Copy

# The password of this public string and master password, MD2, all printable characters, as an
# independent implementation computed it (the shared derivation vectors, case S003).
expected='2`qFOhccrgI73CzU'
clipboard_holds() { [[ $(timeout 2 xclip -o -selection clipboard 2>/dev/null) == "$1" ]]; }
eventually clipboard_holds "$expected" ||
    fail "clipboard holds '$(timeout 2 xclip -o -selection clipboard)', expected '$expected'"
timeout 5 xclip -o -selection clipboard -t TARGETS | grep -qx 'x-kde-passwordManagerHint' ||
    fail "the clipboard entry is not marked secret"
[[ $(timeout 5 xclip -o -selection clipboard -t x-kde-passwordManagerHint) == secret ]] ||
    fail "the secret hint does not say secret"

# Keys go to the window under the pointer (there is no window manager to give focus).
confirm_box() {
    local box
    box=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
    [[ -n $box ]] || fail "no '$1' box"
    xdotool mousemove --window "$box" 20 20
    sleep 0.2
    xdotool key Return
    sleep 0.3
}

# Save the strings with Ctrl+S and confirm the information box with Enter.
xdotool key ctrl+s
confirm_box 'Strings saved'
saved_strings() { printf 'HFPTW3042\nEmail\n    example.org\n' | cmp -s - "$work/Morlix/morlixstrings.txt"; }
eventually saved_strings || fail "the saved strings file is not what the tree holds"

# File › Save Settings with the mouse: the menu opens below its title, Save Settings second.
click 18 8
click 70 $((menubar + 31))
confirm_box 'Settings Saved'
eventually grep -qx 'SelectedHashfunction=0' "$work/Morlix/morlix.ini" || fail "morlix.ini was not written"

# The box closed and the pointer left the window: the window still takes the keys. Ctrl+Return makes
# the password; Copy, clicked last, still has the focus and Space presses it.
xdotool mousemove 1000 700
sleep 0.2
printf '' | xclip -selection clipboard
xdotool key ctrl+Return
sleep 0.3
xdotool key space
eventually clipboard_holds "$expected" || fail "keys after a closed box did not make and copy the password"

# Quit with a string added but not saved: the question comes, and Save (its default) keeps it.
click 150 $((menubar + 15))
xdotool key ctrl+n                    # Insert Child under the current item, HFPTW3042
xdotool key ctrl+q
confirm_box 'Unsaved changes'
confirm_box 'Strings saved'
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Ctrl+Q did not quit"
app=
printf 'HFPTW3042\n    [No data]\nEmail\n    example.org\n' | cmp -s - "$work/Morlix/morlixstrings.txt" ||
    fail "the string added before quitting is not in the file: $(cat "$work/Morlix/morlixstrings.txt")"

# Past a file-size limit a save is refused with its box and the old file stays: SIGXFSZ, which
# would kill the window, is ignored.
cp "$work/Morlix/morlixstrings.txt" "$work/strings-before"
(ulimit -f 0 && exec "$work/Morlix/Morlix.AppDir/AppRun") >"$work/app-limited.log" 2>&1 &
app=$!
wid=$(timeout 20 xdotool search --sync --name "$title" | head -1)
[[ -n $wid ]] || fail "the main window did not appear under a file-size limit"
click 150 $((menubar + 15))
xdotool key ctrl+s
confirm_box 'Error'
kill -0 "$app" 2>/dev/null || fail "the window died saving under a file-size limit"
cmp -s "$work/strings-before" "$work/Morlix/morlixstrings.txt" || fail "the strings file changed under a file-size limit"
kill "$app"
app=

# The master password, in any form, is in no file the application wrote and in nothing it printed.
if grep -rqaF 'tbxrbw456' "$work"; then fail "the master password was written somewhere"; fi
echo "1 passed, 0 failed"
