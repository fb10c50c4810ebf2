#!/usr/bin/env bash
# The portable archive on a machine that has neither Qt nor Crypto++ nor libsodium: in a private
# mount namespace every system libQt6*, libcrypto++* and libsodium* and the system's Qt plugin folder
# are hidden, then the unpacked programs must make the shared vectors' passwords (one of them on the
# stretched scheme) and show their window.
# Usage: portable.sh ARCHIVE DERIVATION_TSV SYSTEM_MORLIX_CLI
# (SYSTEM_MORLIX_CLI: a morlix-cli linked against the system's libraries, which must stop working.)
set -euo pipefail
archive=$(realpath -m "$1") vectors=$2 system_cli=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../packaging/base-system.sh"
source "$here/vectors.sh"
source "$here/mesaoverlap.sh"
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

if [[ ! -f $archive ]]; then
    # CI builds the archive before the suite: there its absence is a fault, not a reason to skip.
    [[ ${CI:-} == true ]] && fail "no $archive (scripts/package.sh builds it)"
    skip "no $archive: build it with scripts/package.sh"
fi
if [[ ${MORLIX_QT_HIDDEN:-} != 1 ]]; then
    unshare --mount true 2>/dev/null ||
        skip "cannot make a private mount namespace here (unshare --mount needs root)"
    MORLIX_QT_HIDDEN=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

work=$(mktemp -d)
started=()
trap 'kill "${started[@]}" 2>/dev/null; rm -rf "$work"' EXIT

# Hide the machine's Qt, Crypto++ and libsodium (the mounts vanish with this namespace).
qtplugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
: >"$work/empty"
mkdir "$work/no-plugins"
hidden=0
while read -r lib; do
    mount --bind "$work/empty" "$lib"
    hidden=$((hidden + 1))
done < <(find /usr/lib /usr/local/lib -type f \( -name 'libQt6*.so*' -o -name 'libcrypto++.so*' -o \
    -name 'libsodium.so*' \) 2>/dev/null)
mount --bind "$work/no-plugins" "$qtplugins"
((hidden > 0)) || fail "found no system Qt or Crypto++ library to hide"
if "$system_cli" --version >/dev/null 2>&1; then fail "a program linked to the system's Qt still runs"; fi
echo "hidden: $hidden system libraries and $qtplugins"

# Only the portable folder, and none of the user's files: those are made by the user's saves.
listing=$(tar -tzf "$archive")
grep -qv '^Morlix/' <<<"$listing" && fail "the archive holds more than the folder Morlix/"
grep -qE '(^|/)(morlixstrings\.txt|morlix\.ini)$' <<<"$listing" && fail "the archive holds a data file"
mkdir "$work/unpacked"
tar -xzf "$archive" -C "$work/unpacked"
folder=$work/unpacked/Morlix
bin=$folder/Morlix.AppDir/usr/bin

# Every bundled binary, library and plugin loads, and finds each library that is not the base
# system's inside the folder; nothing of the base system is shipped.
checked=0
while read -r file; do
    soname=${file##*/}
    [[ $file == */usr/lib/* && $file != */qt6/plugins/* ]] && is_base_system "$soname" &&
        fail "$soname is the base system's and must not be bundled"
    resolution=$(ldd "$file" 2>&1) || fail "ldd $file: $resolution"
    grep -q 'not found' <<<"$resolution" && fail "ldd $file: $resolution"
    while read -r needed; do
        is_base_system "$needed" && continue
        path=$(awk -v name="$needed" '$1 == name && $2 == "=>" { print $3 }' <<<"$resolution")
        [[ $(realpath "$path") == "$folder"/* ]] || fail "$file takes $needed from '$path', outside the folder"
    done < <(objdump -p "$file" | awk '$1 == "NEEDED" { print $2 }')
    checked=$((checked + 1))
done < <(find "$folder" -type f \( -name '*.so*' -o -perm -u+x \) ! -name AppRun)
echo "ldd: $checked bundled files resolve inside the folder"

# Nothing that this machine's Mesa links against is bundled: the folder's copy would stand in for
# the machine's under Mesa too.
overlap=$(mesa_overlap "$folder") || fail "the folder bundles what the machine's Mesa needs: $overlap"
echo "mesa: no bundled library is one that libEGL_mesa or libgbm needs"

# morlix-cli started directly, from elsewhere, makes the shared vectors' passwords.
ids=(S003-matrix-h0-all S029-matrix-h5-grouped S058-matrix-h11-all)
vector_load "$vectors" "${ids[@]}" || fail "the vectors cannot be read"
for id in "${ids[@]}"; do printf '%s\n' "${vector_public[$id]}" >>"$folder/morlixstrings.txt"; done
for id in "${ids[@]}"; do
    made=$(cd / && printf '%s\n' "${vector_master[$id]}" |
        "$bin/morlix-cli" --hash "${vector_hash[$id]}" --charset "${vector_charset[$id]}" \
            --password-stdin make "${vector_public[$id]}") || fail "morlix-cli failed on $id"
    [[ $made == "${vector_expected[$id]}" ]] ||
        fail "$id: morlix-cli made '$made', expected '${vector_expected[$id]}'"
done
echo "morlix-cli: ${#ids[@]} vectors"

# A site on the stretched scheme: Argon2id from the folder's own libsodium.
IFS=$'\t' read -r _ a1_label _ a1_set a1_length a1_master _ a1_expected \
    < <(awk -F'\t' '$1 == "S01"' "$(dirname "$vectors")/stretched.tsv")
[[ -n ${a1_expected:-} ]] || fail "no row S01 in stretched.tsv"
printf '%s\tmorlix/1 set=%s len=%s scheme=a1\n' "$a1_label" "$a1_set" "$a1_length" >>"$folder/morlixstrings.txt"
made=$(cd / && printf '%s\n' "$a1_master" | "$bin/morlix-cli" --password-stdin make "$a1_label") ||
    fail "morlix-cli failed on the stretched site"
[[ $made == "$a1_expected" ]] || fail "stretched site: morlix-cli made '$made', expected '$a1_expected'"
echo "morlix-cli: a stretched (a1) site"

# The window started directly (not through AppRun) appears, with the bundled platform plugin.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
started+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM
(cd / && HOME=$work XDG_RUNTIME_DIR=$work exec "$bin/morlix") >"$work/window.log" 2>&1 &
app=$!
started+=("$app")
wid=$(timeout 20 xdotool search --sync --name '^Morlix .* - strong unique passwords$' | head -1) ||
    true
[[ -n $wid ]] || fail "the window did not appear: $(cat "$work/window.log")"
grep -q " $folder/Morlix.AppDir/usr/lib/qt6/plugins/platforms/libqxcb.so$" "/proc/$app/maps" ||
    fail "the window does not run on the bundled xcb plugin"
kill "$app"
echo "window: appeared, on the bundled plugins"

# Without a compositor the Wayland platform cannot start, but it must be found and loaded: Qt then
# fails on the display, not on a missing plugin or library.
wayland=$(cd "$work" && ulimit -c 0 && WAYLAND_DISPLAY=morlix-none XDG_RUNTIME_DIR=$work \
    timeout 20 "$bin/morlix" -platform wayland 2>&1) && fail "the window started without a Wayland compositor"
grep -q 'Failed to create wl_display' <<<"$wayland" || fail "the Wayland platform did not load: $wayland"
echo "wayland: the bundled platform plugin loads"

# Through AppRun, the whole end-to-end test: the window makes the vector's password, saves, quits.
bash "$here/../e2e/e2e.sh" --archive "$archive"
