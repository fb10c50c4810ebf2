#!/usr/bin/env bash
# The clipboard and the X11 selection in a real X server, read back with xclip: what Morlix offers is
# marked secret, the selection is taken back when the result box empties, and "Clear Clipboard After
# 10 Seconds" clears after 10 s when on, not when off, not when another program copied meanwhile, and
# counts again from a newer copy, and stays cleared under a clipboard manager (parcellite, which takes
# over a clipboard that its owner gives up). The real 10 s: four sessions, each with its own X server
# and portable folder, run side by side so that their waits overlap.
# Usage: clipboard.sh BUILD_DIR (with MORLIX_VERSION set, as CTest does)
set -euo pipefail
version=${MORLIX_VERSION:?the project version, set by CTest}
title="^Morlix ${version//./\\.} - strong unique passwords\$" # the main window's title, dots escaped
build=$(cd "$1" && pwd)
work=$(mktemp -d)
sessions=()
cleanup() {
    for pid in "${sessions[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/installed" >/dev/null
password='2`qFOhccrgI73CzU' # HFPTW3042 with tbxrbw456&, MD2, all printable characters
now() { date +%s.%N; }
# True when $1 - $2 >= $3 (seconds, fractions allowed).
at_least() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !(a - b >= d) }'; }

# Runs one scenario (a function name) in a session of its own; its output goes to $work/NAME.log.
session() {
    local name=$1 dir=$work/$1
    cp -a "$work/installed" "$dir"
    printf 'HFPTW3042\nEmail\n' >"$dir/morlixstrings.txt"
    [[ -z ${2:-} ]] || printf '%b' "$2" >"$dir/morlix.ini"
    (
        fail() { echo "FAIL ($name): $*"; exit 1; }
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
        xvfb=$!
        app= manager=
        trap 'kill $app $manager $xvfb 2>/dev/null || true' EXIT
        for _ in $(seq 100); do [[ -s $dir/display ]] && break; sleep 0.05; done
        export DISPLAY=":$(cat "$dir/display")" HOME=$dir/home
        unset QT_QPA_PLATFORM
        mkdir -p "$HOME"
        "$dir/Morlix.AppDir/AppRun" >"$dir/app.log" 2>&1 &
        app=$!
        wid=$(timeout 20 xdotool search --sync --name "$title" | head -1)
        [[ -n $wid ]] || fail "the main window did not appear"
        menubar=20
        click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.3; }
        make_password() {
            click 280 $((menubar + 288)) # Make Morlix
        }
        copy() { click 288 $((menubar + 390)); }
        selection() { timeout 2 xclip -o -selection "$1" 2>/dev/null || true; }
        targets() { timeout 2 xclip -o -selection "$1" -t TARGETS 2>/dev/null || true; }
        holds() { [[ $(selection "$1") == "$2" ]]; }
        eventually() {
            for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done
            return 1
        }
        click 150 $((menubar + 15))
        xdotool type --delay 30 'tbxrbw456&'
        click 60 $((menubar + 42))
        "$name"
        echo "ok ($name)"
    ) >"$work/$name.log" 2>&1 &
    sessions+=($!)
}

on_with_a_newer_copy() {
    make_password
    # Three clicks select the line: the selection is offered on PRIMARY, marked secret.
    xdotool mousemove --window "$wid" 150 $((menubar + 316)) click --repeat 3 --delay 80 1
    eventually holds primary "$password" || fail "PRIMARY holds '$(selection primary)'"
    targets primary | grep -qx x-kde-passwordManagerHint || fail "PRIMARY is not marked secret"
    copy
    local first
    first=$(now)
    eventually holds clipboard "$password" || fail "the clipboard holds '$(selection clipboard)'"
    targets clipboard | grep -qx x-kde-passwordManagerHint || fail "the clipboard is not marked secret"
    # Copy emptied the box, and the selection that came from it went with it.
    eventually holds primary '' || fail "PRIMARY still holds '$(selection primary)' after Copy"

    sleep 4
    make_password
    copy
    local second
    second=$(now)
    sleep 7 # 11 s after the first copy: the newer one is counting
    holds clipboard "$password" || fail "cleared 10 s after the first copy, not after the newer one"
    while holds clipboard "$password"; do
        at_least "$(now)" "$second" 14 && fail "not cleared 14 s after the newer copy"
        sleep 0.1
    done
    at_least "$(now)" "$second" 9.5 || fail "cleared before 10 s had passed"
    [[ -z $(selection clipboard) ]] || fail "the clipboard holds '$(selection clipboard)'"
}

off_keeps_it() {
    make_password
    copy
    eventually holds clipboard "$password" || fail "the clipboard holds '$(selection clipboard)'"
    sleep 12
    holds clipboard "$password" || fail "cleared although the option is off"
}

on_but_another_program_copied() {
    # Options › Clear Clipboard After 10 Seconds, then File › Save Settings.
    xdotool key alt+o
    sleep 0.4
    xdotool key Down Return
    sleep 0.3
    click 18 8
    click 70 $((menubar + 31))
    local box
    box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Settings Saved$' | head -1)
    [[ -n $box ]] || fail "no 'Settings Saved' box"
    xdotool mousemove --window "$box" 20 20 key Return
    sleep 0.3
    grep -qx 'ClearClipboardAfterSeconds=10' "$dir/morlix.ini" || fail "the option was not saved"

    make_password
    copy
    eventually holds clipboard "$password" || fail "the clipboard holds '$(selection clipboard)'"
    sleep 2
    printf 'mine' | xclip -selection clipboard -i
    sleep 11
    holds clipboard mine || fail "the other program's copy was cleared: '$(selection clipboard)'"
}

# Debian's parcellite with its default settings keeps a history and puts its last entry back when the
# clipboard's owner gives it up: the clear must leave an empty text instead.
with_a_clipboard_manager() {
    command -v parcellite >/dev/null || fail "parcellite is missing (scripts/deps.sh test installs it)"
    parcellite -n >"$dir/parcellite.log" 2>&1 &
    manager=$!
    sleep 1
    make_password
    copy
    local copied
    copied=$(now)
    eventually holds clipboard "$password" || fail "the clipboard holds '$(selection clipboard)'"
    while ! at_least "$(now)" "$copied" 10.5; do sleep 0.05; done
    holds clipboard '' || fail "10.5 s after the copy the clipboard holds '$(selection clipboard)'"
    # The manager has had its chance to bring it back: it stays empty.
    for _ in $(seq 15); do
        sleep 0.2
        ! holds clipboard "$password" || fail "the password came back after the clear"
    done
    kill -0 "$manager" 2>/dev/null || fail "parcellite did not keep running"
}

session on_with_a_newer_copy '[General]\nClearClipboardAfterSeconds=10\n'
session off_keeps_it
session on_but_another_program_copied
session with_a_clipboard_manager '[General]\nClearClipboardAfterSeconds=10\n'
failed=0
for i in "${!sessions[@]}"; do
    wait "${sessions[$i]}" || failed=$((failed + 1))
done
cat "$work"/*.log
echo "$((${#sessions[@]} - failed)) passed, $failed failed"
[[ $failed -eq 0 ]]
