#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing Morlix needs, skipping what is there.
# Usage: scripts/deps.sh run|test|bench|fuzz|screenshots|package|cleanroot ...
set -euo pipefail

build=(cmake make g++ pkg-config qt6-base-dev libgl-dev libcrypto++-dev libsodium-dev fonts-dejavu-core)
declare -A extra=(
    [run]=""
    # parcellite: a real clipboard manager for the clipboard-clearing test; dbus-daemon: private session
    # and system buses for the screen lock test and the accessibility bus; git: its merge-file is the
    # line merge the strings merge is checked against; qt6-base-private-dev: Qt's platform interface,
    # which turns accessibility on for tst_accessibility without a screen reader; weston and
    # wl-clipboard: the clipboard on Wayland (a compositor that keeps copies, wl-paste); at-spi2-core
    # and python3-pyatspi: the accessibility bus as a screen reader hears it.
    [test]="xvfb xdotool xclip parcellite dbus-daemon libbenchmark-dev fonts-liberation2 clang-format clang-tidy git qt6-base-private-dev weston wl-clipboard at-spi2-core python3-pyatspi"
    # The start-up figure: the window and the floor on Xvfb, timed by an xcb probe.
    [bench]="libbenchmark-dev xvfb libxcb1-dev"
    [fuzz]="clang libclang-rt-14-dev"
    [screenshots]="xvfb xdotool imagemagick"
    # The portable archive: patchelf sets the bundled files' search paths; qt6-wayland's plugins go in.
    [package]="patchelf qt6-wayland"
    # The clean-root test: debootstrap makes minimal Debian roots (its keyring and scripts know Debian
    # 12 and 13), wget asks the archive first, zstd packs the cached roots, the window is driven on Xvfb,
    # and weston's X11 backend on that Xvfb is the Wayland session.
    [cleanroot]="debootstrap debian-archive-keyring wget zstd xvfb xdotool xclip weston"
)

wanted=("${build[@]}")
for what in "$@"; do
    [[ -v extra[$what] ]] || { echo "deps.sh: unknown group '$what'" >&2; exit 64; }
    read -r -a more <<<"${extra[$what]}"
    wanted+=("${more[@]}")
done

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
