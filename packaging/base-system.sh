# The libraries a portable folder takes from the machine it runs on and never ships: the AppImage
# community's exclude list, less what a minimal Debian lacks and the programs need (marked below).
# They are either part of every desktop Linux or tied to its drivers and kernel, and a bundled
# copy would break more machines than it helps. Every other library that a
# bundled file needs goes into the folder. Patterns match sonames (the names in DT_NEEDED).
# Sourced by scripts/package.sh and the package test.
base_system_libraries=(
    # the dynamic loader and the C library family
    'ld-linux*' 'libc.so.*' 'libm.so.*' 'libdl.so.*' 'libpthread.so.*' 'librt.so.*' 'libresolv.so.*'
    'libutil.so.*' 'libanl.so.*' 'libmvec.so.*' 'libnss_*'
    # the C++ and compiler runtime, shared with the machine's own programs
    'libstdc++.so.*' 'libgcc_s.so.*'
    # the GPU and GL stack, which must match the machine's drivers
    'libGL.so.*' 'libGLX.so.*' 'libGLdispatch.so.*' 'libEGL.so.*' 'libOpenGL.so.*' 'libglapi.so.*'
    'libgbm.so.*' 'libdrm.so.*' 'libxcb-dri2.so.*' 'libxcb-dri3.so.*'
    # the X11 core, which must match the machine's X server
    'libX11.so.*' 'libxcb.so.*' 'libICE.so.*' 'libSM.so.*'
    # what the machine's Mesa (above) links against besides: a bundled copy would stand in for the
    # machine's under Mesa too, and an older one breaks it (Debian 13's libEGL_mesa needs
    # libwayland-client 1.23). The Wayland client libraries: a machine without them has no Wayland
    # session, and Qt takes X11. The xcb extensions Mesa uses come with every Mesa.
    'libwayland-client.so.*' 'libwayland-cursor.so.*' 'libwayland-egl.so.*' 'libwayland-server.so.*'
    'libX11-xcb.so.*' 'libxcb-randr.so.*' 'libxcb-sync.so.*' 'libxcb-xfixes.so.*' 'libxcb-shm.so.*'
    'libxcb-present.so.*' 'libxshmfence.so.*'
    # fonts and text shaping, which must match the machine's font configuration
    'libfontconfig.so.*' 'libfreetype.so.*' 'libharfbuzz.so.*' 'libfribidi.so.*' 'libexpat.so.*'
    'libz.so.*'
    # desktop and system services
    # libglib-2.0 is not here: libQt6Core needs it and a minimal Debian 12 or 13 has none, so the
    # folder ships it (with the libpcre2-8 it needs) and morlix-cli runs with nothing installed.
    # gio and gobject stay the machine's: no bundled file needs them.
    'libgio-2.0.so.*' 'libgobject-2.0.so.*' 'libasound.so.*' 'libjack.so.*'
    'libusb-1.0.so.*' 'libuuid.so.*' 'libcom_err.so.*' 'libp11-kit.so.*'
    # libgpg-error is not here: its only user is the bundled libgcrypt (libQt6DBus -> libdbus-1 ->
    # libsystemd -> libgcrypt), and a minimal Debian 13 lacks it, so it ships beside libgcrypt.
    'libpango-1.0.so.*' 'libpangocairo-1.0.so.*' 'libpangoft2-1.0.so.*' 'libgdk_pixbuf-2.0.so.*'
)

# True when SONAME comes from the machine rather than from the folder.
is_base_system() {
    local pattern
    for pattern in "${base_system_libraries[@]}"; do
        # shellcheck disable=SC2053 # the pattern is a glob on purpose
        [[ $1 == $pattern ]] && return 0
    done
    return 1
}
