#!/usr/bin/env bash
# The portable archive on minimal Debian 12 and 13 systems (debootstrap --variant=minbase). In each,
# as an unprivileged user: morlix-cli makes the shared vectors' passwords with no package added;
# then, with exactly the host packages that docs/PACKAGING.md lists for that release, the window (on
# an Xvfb of the host, its socket shared into the root) makes a password, copies it, saves both
# files, and runs on the folder's Qt alone; nothing the root's Mesa links against is bundled; and
# the window starts on Wayland as a GNOME session starts it (weston's X11 backend on the same Xvfb).
# Usage: clean-root.sh ARCHIVE [DERIVATION_TSV]         (as root: debootstrap and chroot need it)
# Each root is made once and kept as a pristine tarball in $MORLIX_CLEAN_ROOT_CACHE (default
# /var/cache/morlix-clean-root), one per release, made anew after 30 days; each run unpacks a copy.
# MORLIX_CLEAN_ROOT_RELEASES (default "bookworm trixie") and MORLIX_DEBIAN_MIRROR (default: the
# Debian archive that apt's sources name) change what is tested.
# Exit status: 0 passed, 1 failed, 77 skipped (not root, no archive, the Debian archive unreachable).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
source "$here/vectors.sh"
source "$here/mesaoverlap.sh"
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

(($# == 1 || $# == 2)) || { echo "usage: clean-root.sh ARCHIVE [DERIVATION_TSV]" >&2; exit 64; }
archive=$(realpath -m "$1") vectors=${2:-$repo/tests/data/derivation.tsv}
if [[ ! -f $archive ]]; then
    [[ ${CI:-} == true ]] && fail "no $archive (scripts/package.sh builds it)"
    skip "no $archive: build it with scripts/package.sh"
fi
[[ $(id -u) == 0 ]] || skip "debootstrap and chroot need root"
version=$(basename "$archive" | sed -n 's/^morlix-\(.*\)-linux-.*\.tar\.gz$/\1/p')
[[ -n $version ]] || fail "$archive is not named morlix-VERSION-linux-ARCH.tar.gz"
"$repo/scripts/deps.sh" cleanroot

cache=${MORLIX_CLEAN_ROOT_CACHE:-/var/cache/morlix-clean-root}
read -r -a releases <<<"${MORLIX_CLEAN_ROOT_RELEASES:-bookworm trixie}"
arch=$(dpkg --print-architecture)
# Five hash functions, each kind of character set.
ids=(S003-matrix-h0-all S012-matrix-h2-hexu S026-matrix-h5-hexl S040-matrix-h7-custom
    S064-matrix-h12-grouped)
vector_load "$vectors" "${ids[@]}" || fail "the vectors cannot be read"
# The window's first string and default settings (MD2, all characters) make this row's password.
window_id=${ids[0]}

# The Debian archive that apt's sources name for this machine's release (not its security archive),
# from deb822 stanzas or one-line entries.
configured_mirror() {
    local codename files
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    shopt -s nullglob
    files=(/etc/apt/sources.list.d/*.sources)
    shopt -u nullglob
    # A stanza ends at a blank line or at the end of its file.
    ((${#files[@]})) && awk -v suite="$codename" '
        function stanza() { if (deb && found && uri != "" && !done++) print uri; deb = found = 0; uri = "" }
        FNR == 1 { stanza() } /^Types:/ { deb = / deb( |$)/ } /^URIs:/ { uri = $2 }
        /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) found = 1 }
        /^$/ { stanza() } END { stanza() }' "${files[@]}"
    [[ -f /etc/apt/sources.list ]] && awk -v suite="$codename" '
        $1 == "deb" { i = 2; if ($i ~ /^\[/) while ($i !~ /\]$/) i++
                      if ($(i + 2) == suite) { print $(i + 1); exit } }' /etc/apt/sources.list
    true
}
mirror=${MORLIX_DEBIAN_MIRROR:-$(configured_mirror | sed -n 1p)}
mirror=${mirror:-http://deb.debian.org/debian}

# The host packages for the window on RELEASE that docs/PACKAGING.md lists: the backquoted list in
# its table row.
listed_packages() {
    local row
    row=$(awk -F'|' -v release="($1)" 'index($2, release) { print $3 }' "$repo/docs/PACKAGING.md")
    [[ $(wc -l <<<"$row") == 1 && $row == *\`*\`* ]] || return 1
    row=${row#*\`}
    echo "${row%%\`*}"
}

# Runs a command inside ROOT as the system it stands for: /proc (without which the loader cannot
# expand $ORIGIN), /dev, /sys, the X socket folder and apt's download cache are mounted in a mount
# namespace of its own, so they vanish with the command and never appear in the host's tree (where
# the copy is later removed). WHO is root or the test user; the environment is only what is named.
in_root() {
    local who=$1
    shift
    local as_user=() env=(PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8)
    if [[ $who == root ]]; then
        env+=(HOME=/root DEBIAN_FRONTEND=noninteractive)
    else
        as_user=(--userspec="$user_id:$user_id" --groups="$user_id")
        env+=("HOME=/home/$who" "USER=$who" "XDG_RUNTIME_DIR=/home/$who/.runtime")
        [[ -n ${DISPLAY:-} ]] && env+=(DISPLAY="$DISPLAY")
        env+=("${session_env[@]}")
    fi
    unshare --mount --propagation private sh -c '
        root=$1 debs=$2; shift 2
        mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
            mount -t sysfs -o ro sysfs "$root/sys" &&
            mount --bind "$debs" "$root/var/cache/apt/archives" || exit 125
        if [ -d /tmp/.X11-unix ]; then
            mkdir -p "$root/tmp/.X11-unix" && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" || exit 125
        fi
        exec chroot "$@"' sh "$root" "$debs" "${as_user[@]}" "$root" env -i "${env[@]}" "$@"
}

# Makes RELEASE's pristine minbase tarball unless a fresh one is cached. Sets online to whether the
# Debian archive answers and have_root to whether a tarball is there (none only when the archive
# cannot be reached, which the caller skips); fails on any other fault.
make_root() {
    local release=$1 staging log
    local tarball=$cache/$release-minbase-$arch.tar.zst
    online=1 have_root=0
    [[ -f $tarball ]] && have_root=1
    if ! wget -q -T 20 -t 2 -O /dev/null "$mirror/dists/$release/InRelease"; then
        online=0
        echo "$release: cannot reach $mirror"
        return 0
    fi
    [[ -f $tarball && -z $(find "$tarball" -mtime +30) ]] && return 0
    staging=$(mktemp -d -p "$cache" ".$release.XXXXXX") log=$staging.log
    echo "$release: debootstrap --variant=minbase from $mirror"
    # Its own mount namespace: whatever debootstrap mounts in the root cannot outlive it.
    local status=0
    timeout 600 unshare --mount --propagation private \
        debootstrap --variant=minbase --arch="$arch" "$release" "$staging/root" "$mirror" >"$log" 2>&1 ||
        status=$?
    if ((status)); then
        rm -rf "$staging"
        # A download that fails or hangs is the archive's fault, anything else the test's.
        if ((status == 124)) ||
            grep -qiE "couldn't download|failed getting release|cannot resolve|unable to fetch" "$log"; then
            echo "$release: debootstrap cannot reach $mirror: $(tail -1 "$log")"
            rm -f "$log"
            online=0
            return 0
        fi
        fail "debootstrap $release failed: $(tail -5 "$log")"
    fi
    tar --zstd -C "$staging/root" --numeric-owner --one-file-system -cf "$tarball.part" .
    mv "$tarball.part" "$tarball"
    rm -rf "$staging" "$log"
    have_root=1
}

# The whole test in one release's fresh copy; a failure ends only this release.
test_release() {
    local release=$1 started=$SECONDS
    local root=$work/$release user=morlix user_id home folder bin packages
    # The X server and the window end with this release's subshell (so these two are not local);
    # the copy goes with $work.
    xvfb='' app='' compositor=''
    trap '[[ -n $app ]] && kill "$app" 2>/dev/null; [[ -n $compositor ]] && kill "$compositor" 2>/dev/null
        [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; true' EXIT
    mkdir -p "$root" "$cache/$release-debs"
    local debs=$cache/$release-debs
    tar --zstd -C "$root" --numeric-owner -xf "$cache/$release-minbase-$arch.tar.zst"
    [[ -e /etc/resolv.conf ]] && cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    chroot "$root" useradd --create-home --user-group --shell /bin/sh "$user"
    user_id=$(chroot "$root" id -u "$user")
    home=/home/$user folder=/home/$user/Morlix bin=/home/$user/Morlix/Morlix.AppDir/usr/bin
    install -m 644 "$archive" "$root$home/morlix.tar.gz"
    in_root "$user" tar -xzf "$home/morlix.tar.gz" -C "$home" ||
        fail "$release: the user cannot unpack the archive"

    # morlix-cli with no package added.
    local said
    said=$(in_root "$user" "$bin/morlix-cli" --version 2>&1) ||
        fail "$release: morlix-cli --version on a bare root: $said"
    # Its first line names the version; the lines after it, what the build makes.
    [[ ${said%%$'\n'*} == "morlix-cli $version" ]] || fail "$release: morlix-cli --version said '$said'"
    local id strings=
    for id in "${ids[@]}"; do strings+=${vector_public[$id]}$'\r\n'; done
    printf '%s' "$strings" | in_root "$user" sh -c "cat >$folder/morlixstrings.txt"
    said=$(in_root "$user" "$bin/morlix-cli" list 2>&1) || fail "$release: morlix-cli list: $said"
    [[ $said$'\n' == "${strings//$'\r'/}" ]] || fail "$release: morlix-cli list printed '$said'"
    for id in "${ids[@]}"; do
        said=$(printf '%s\n' "${vector_master[$id]}" | in_root "$user" "$bin/morlix-cli" \
            --hash "${vector_hash[$id]}" --charset "${vector_charset[$id]}" --password-stdin \
            make "${vector_public[$id]}" 2>&1) || fail "$release: morlix-cli make ($id): $said"
        [[ $said == "${vector_expected[$id]}" ]] ||
            fail "$release: $id made '$said', expected '${vector_expected[$id]}'"
    done
    echo "$release: morlix-cli on a bare root: --version, list, ${#ids[@]} vectors ($((SECONDS - started)) s)"
    if ((!online)); then
        echo "$release: no packages can be installed offline: the window is not tried"
        exit 77
    fi

    # The window with exactly the listed host packages.
    packages=$(listed_packages "$release") || fail "docs/PACKAGING.md names no host packages for $release"
    in_root root timeout 300 apt-get update -qq >"$root.apt.log" 2>&1 ||
        fail "$release: apt-get update: $(tail -3 "$root.apt.log")"
    # shellcheck disable=SC2086 # the list is words
    in_root root timeout 600 apt-get install -y -qq --no-install-recommends $packages >>"$root.apt.log" 2>&1 ||
        fail "$release: apt-get install $packages: $(tail -5 "$root.apt.log")"
    in_root root apt-get autoclean -qq >/dev/null 2>&1 || true
    local foreign
    foreign=$(cd "$root" && find . -xdev -name 'libQt6*' ! -path ".$folder/*" | head -3)
    [[ -z $foreign ]] || fail "$release: the host packages brought a Qt of their own: $foreign"
    echo "$release: installed $packages ($((SECONDS - started)) s)"
    local overlap
    overlap=$(mesa_overlap "$root$folder" "$root") ||
        fail "$release: the folder bundles what the root's Mesa needs: $overlap"

    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$root.display" 2>/dev/null {lock}>&- &
    xvfb=$!
    for _ in $(seq 100); do [[ -s $root.display ]] && break; sleep 0.05; done
    local DISPLAY
    DISPLAY=":$(cat "$root.display")"
    export DISPLAY
    in_root "$user" sh -c 'mkdir -m 700 "$XDG_RUNTIME_DIR"'
    in_root "$user" "$folder/Morlix.AppDir/AppRun" >"$root.window.log" 2>&1 {lock}>&- &
    local title="^Morlix ${version//./\\.} - strong unique passwords\$" wid
    wid=$(timeout 30 xdotool search --sync --name "$title" | head -1) || true
    [[ -n $wid ]] || fail "$release: the window did not appear: $(cat "$root.window.log")"
    # The window's own process, not the shell and namespace around it.
    app=$(xdotool getwindowpid "$wid") || fail "$release: the window names no process"

    # Only the folder's Qt and Crypto++ are mapped, its xcb platform among them. The host reads the
    # maps (the window makes itself undumpable, which closes them to its own user) and sees the
    # root's files by their host paths.
    local maps mapped
    maps=$(cat "/proc/$app/maps") || fail "$release: cannot read the window's maps"
    mapped=$(awk '$6 ~ /\/(libQt6|libcrypto\+\+)[^\/]*$|\/qt6\/plugins\// { print $6 }' <<<"$maps" | sort -u)
    grep -qx "$root$folder/Morlix.AppDir/usr/lib/qt6/plugins/platforms/libqxcb.so" <<<"$mapped" ||
        fail "$release: the window does not run on the bundled xcb platform: $mapped"
    if grep -v "^$root$folder/" <<<"$mapped"; then
        fail "$release: the window maps Qt from outside the folder"
    fi
    echo "$release: the window maps $(wc -l <<<"$mapped") Qt and Crypto++ files, all from the folder"

    # Make the first string's password, copy it, and compare with morlix-cli's in the same root.
    local menubar=20 cli
    click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.3; }
    click 150 $((menubar + 15))      # the master password field
    xdotool type --delay 30 "${vector_master[$window_id]}"
    click 60 $((menubar + 42))       # the first public string
    click 280 $((menubar + 288))     # Make Morlix
    click 288 $((menubar + 390))     # Copy
    cli=$(printf '%s\n' "${vector_master[$window_id]}" |
        in_root "$user" "$bin/morlix-cli" --password-stdin make "${vector_public[$window_id]}")
    [[ $cli == "${vector_expected[$window_id]}" ]] ||
        fail "$release: morlix-cli made '$cli' for the window's string"
    local copied=
    for _ in $(seq 50); do
        copied=$(timeout 2 xclip -o -selection clipboard 2>/dev/null) || true
        [[ $copied == "$cli" ]] && break
        sleep 0.2
    done
    [[ $copied == "$cli" ]] || fail "$release: the window copied '$copied', morlix-cli made '$cli'"

    # Both saves, each confirmed by its box (keys go to the window under the pointer).
    confirm() {
        local box
        box=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -1) || true
        [[ -n $box ]] || fail "$release: no '$1' box"
        xdotool mousemove --window "$box" 20 20
        sleep 0.2
        xdotool key Return
        sleep 0.3
    }
    xdotool key ctrl+s
    confirm 'Strings saved'
    click 18 8                       # File
    click 70 $((menubar + 31))       # Save Settings
    confirm 'Settings Saved'
    xdotool mousemove --window "$wid" 150 $((menubar + 15)) key ctrl+q
    for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "$release: Ctrl+Q did not quit the window"
    app=
    # The window rewrote the strings (its own line ends) and wrote the settings, as the user.
    local owners
    owners=$(stat -c %u "$root$folder/morlixstrings.txt" "$root$folder/morlix.ini" 2>&1) || true
    [[ $owners == "$user_id"$'\n'"$user_id" ]] || fail "$release: the saved files' owners: $owners"
    printf '%s' "${strings//$'\r'/}" | cmp -s - "$root$folder/morlixstrings.txt" ||
        fail "$release: the saved strings file holds '$(cat "$root$folder/morlixstrings.txt")'"
    grep -qx 'SelectedHashfunction=0' "$root$folder/morlix.ini" ||
        fail "$release: morlix.ini: $(cat "$root$folder/morlix.ini")"
    echo "$release: the window copied morlix-cli's password and saved both files ($((SECONDS - started)) s)"
    test_wayland "$release"
}

# The window on Wayland in RELEASE's root, as a GNOME session starts it: XDG_SESSION_TYPE=wayland,
# which is all Qt 6.4 looks at, with the X display there too. weston runs on the host, on the same
# Xvfb, its socket in the user's runtime folder inside the root. The window must come up on the
# folder's Wayland platform over the root's libwayland-client: with the folder's own copy, Debian
# 13's Mesa does not load (an undefined wl_display_create_queue_with_name, exit 127).
test_wayland() {
    local release=$1 runtime=$root/home/$user/.runtime socket=morlix-wayland pid= maps log=$root.wayland.log
    command -v weston >/dev/null || fail "$release: weston is missing (scripts/deps.sh cleanroot installs it)"
    (umask 0 && XDG_RUNTIME_DIR=$runtime exec weston --backend=x11-backend.so --shell=kiosk-shell.so \
        --socket=$socket --width=640 --height=480 --idle-time=0) >"$root.weston.log" 2>&1 {lock}>&- &
    compositor=$!
    for _ in $(seq 100); do [[ -S $runtime/$socket ]] && break; sleep 0.05; done
    [[ -S $runtime/$socket ]] || fail "$release: weston did not start: $(tail -3 "$root.weston.log")"
    session_env=(XDG_SESSION_TYPE=wayland "WAYLAND_DISPLAY=$socket" WAYLAND_DEBUG=client)
    in_root "$user" "$folder/Morlix.AppDir/AppRun" >"$log" 2>&1 {lock}>&- &
    session_env=()
    for _ in $(seq 200); do grep -q 'ack_configure' "$log" 2>/dev/null && break; sleep 0.05; done
    grep -q 'ack_configure' "$log" ||
        fail "$release: the window did not come up on Wayland: $(grep -v '^\[' "$log" | head -20)"
    # The window's own process: a morlix whose root is this release's.
    for candidate in $(pgrep -x morlix); do
        [[ $(readlink "/proc/$candidate/root") == "$root" ]] && pid=$candidate
    done
    [[ -n $pid ]] || fail "$release: no window process on Wayland"
    app=$pid
    maps=$(cat "/proc/$pid/maps") || fail "$release: cannot read the Wayland window's maps"
    grep -q " $root$folder/Morlix.AppDir/usr/lib/qt6/plugins/platforms/libqwayland-.*\.so$" <<<"$maps" ||
        fail "$release: the window does not run on the folder's Wayland platform"
    grep -q " $root/usr/lib/[^ ]*/libwayland-client\.so[^ /]*$" <<<"$maps" ||
        fail "$release: the window does not use the root's libwayland-client"
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "$release: the Wayland window ended: $(grep -v '^\[' "$log" | tail -5)"
    kill "$pid"
    app=
    kill "$compositor"
    compositor=
    echo "$release: the window came up on Wayland, on the folder's platform and the root's libwayland"
}

session_env=() # more of the environment for in_root, for one command
mkdir -p "$cache"
exec {lock}>"$cache/lock"
flock "$lock" # one run at a time makes and uses the cache
work=$(mktemp -d -p "${TMPDIR:-/var/tmp}" morlix-clean-root.XXXXXX)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0 skipped=()
for release in "${releases[@]}"; do
    started=$SECONDS
    make_root "$release"
    if ((!have_root)); then
        skipped+=("$release")
        continue
    fi
    echo "$release: root ready ($((SECONDS - started)) s)"
    # In the background so that set -e holds inside (it does not in a tested subshell); a failure
    # then ends this release alone.
    (test_release "$release") &
    result=0
    wait $! || result=$?
    case $result in
    0) passed=$((passed + 1)) ;;
    77) skipped+=("$release") ;;
    *) failed=$((failed + 1)) ;;
    esac
    echo "$release: $((SECONDS - started)) s"
    rm -rf "${work:?}/$release"
done
echo "clean-root: $passed passed, $failed failed"
((failed == 0)) || exit 1
((${#skipped[@]} == 0)) || skip "the Debian archive cannot be reached for ${skipped[*]}"
