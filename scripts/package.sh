#!/usr/bin/env bash
# Builds a Release and writes dist/morlix-VERSION-linux-ARCH.tar.gz: one folder, Morlix/, that
# carries its own Qt and Crypto++ and runs where neither is installed. It holds the portable layout
# and no data files, so unpacking it over an existing folder keeps morlixstrings.txt and morlix.ini.
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/base-system.sh
scripts/deps.sh package

build=${MORLIX_RELEASE_DIR:-build-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target morlix morlix-cli
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "package.sh: no project version in $build/CMakeCache.txt" >&2; exit 1; }

archive=dist/morlix-$version-linux-$(uname -m).tar.gz
stage=$(mktemp -d)
trap 'rm -rf "$stage" "$archive.part"' EXIT
folder=$stage/Morlix
cmake --install "$build" --prefix "$folder" --strip >/dev/null
usr=$folder/Morlix.AppDir/usr
qtplugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)

# What the window loads at run time besides its linked libraries: the X11 and Wayland platforms,
# their GL and shell integrations and window decorations, and the input methods (compose keys, IBus).
plugins=(platforms/libqxcb.so platforms/libqwayland-generic.so platforms/libqwayland-egl.so
    xcbglintegrations wayland-shell-integration wayland-decoration-client
    wayland-graphics-integration-client platforminputcontexts)
for plugin in "${plugins[@]}"; do
    [[ -e $qtplugins/$plugin ]] || { echo "package.sh: Qt has no plugin $plugin" >&2; exit 1; }
    mkdir -p "$usr/lib/qt6/plugins/$(dirname "$plugin")"
    cp -r "$qtplugins/$plugin" "$usr/lib/qt6/plugins/$(dirname "$plugin")/"
done
install -m 644 packaging/qt.conf "$usr/bin/qt.conf"

# Every library that a bundled file needs and the machine does not provide, to a fixed point: each
# library copied is searched in turn. A base library's own needs are the machine's business.
mapfile -t pending < <(find "$usr/lib/qt6/plugins" -type f -name '*.so')
pending+=("$usr/bin/morlix" "$usr/bin/morlix-cli")
declare -A bundled=()
while ((${#pending[@]})); do
    file=${pending[-1]}
    unset 'pending[-1]'
    # Where the system resolves each of this file's libraries: the copy's source.
    declare -A resolved=()
    while read -r soname path; do
        resolved[$soname]=$path
    done < <(ldd "$file" | awk '$2 == "=>" { print $1, $3 }')
    while read -r soname; do
        is_base_system "$soname" && continue
        [[ -v bundled[$soname] ]] && continue
        from=${resolved[$soname]:-}
        [[ $from == /* ]] || { echo "package.sh: $file needs $soname, which is not found" >&2; exit 1; }
        cp -L "$from" "$usr/lib/$soname"
        chmod 644 "$usr/lib/$soname"
        bundled[$soname]=1
        pending+=("$usr/lib/$soname")
    done < <(objdump -p "$file" | awk '$1 == "NEEDED" { print $2 }')
    unset resolved
done

# Each bundled library and plugin finds the others through a search path relative to itself, so
# usr/bin/morlix started directly works as well as AppRun (the programs' own path comes from CMake).
for soname in "${!bundled[@]}"; do patchelf --set-rpath '$ORIGIN' "$usr/lib/$soname"; done
while read -r plugin; do
    patchelf --set-rpath "\$ORIGIN/$(realpath --relative-to="$(dirname "$plugin")" "$usr/lib")" "$plugin"
done < <(find "$usr/lib/qt6/plugins" -type f -name '*.so')

mkdir -p dist
# The same sources give the same archive: fixed order, owner and times.
mtime=$(git log -1 --format=%ct 2>/dev/null || date +%s)
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$mtime" -cf - Morlix |
    gzip -9n >"$archive.part"
mv "$archive.part" "$archive"
echo "$archive: ${#bundled[@]} libraries, $(du -sh --apparent-size "$folder" | cut -f1) unpacked," \
    "$(du -h --apparent-size "$archive" | cut -f1) packed"
