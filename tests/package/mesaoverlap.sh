# Sourced by the package tests. mesa_overlap FOLDER [ROOT]: fails (status 1, the overlap on stdout)
# when a library bundled in FOLDER is among those that ROOT's Mesa (libEGL_mesa, libgbm) needs:
# the loader takes the folder's copy for the program and all it loads, Mesa included, so a copy
# older than ROOT's breaks the GL and Wayland stack (libwayland-client 1.21 under Debian 13's Mesa:
# "undefined symbol: wl_display_create_queue_with_name"). ROOT defaults to this machine.
mesa_overlap() {
    local folder=$1 root=${2:-} lib needed overlap=() found=0
    for lib in "$root"/usr/lib/*-linux-gnu/libEGL_mesa.so.0 "$root"/usr/lib/*-linux-gnu/libgbm.so.1; do
        [[ -f $lib ]] || continue
        found=$((found + 1))
        while read -r needed; do
            [[ -e $folder/Morlix.AppDir/usr/lib/$needed ]] && overlap+=("${lib##*/} needs $needed")
        done < <(objdump -p "$lib" | awk '$1 == "NEEDED" { print $2 }')
    done
    ((found > 0)) || { echo "no libEGL_mesa or libgbm under '${root:-/}'"; return 2; }
    ((${#overlap[@]} == 0)) && return 0
    printf '%s\n' "${overlap[@]}"
    return 1
}
