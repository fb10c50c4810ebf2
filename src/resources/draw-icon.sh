#!/usr/bin/env bash
# Draws the 48 x 48 closed padlock icon (8-bit RGBA PNG). Needs ImageMagick; the result is committed.
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/convert -size 48x48 xc:none \
    -fill none -stroke '#5f6b7a' -strokewidth 5 -draw "roundrectangle 13,4 35,32 11,11" \
    -stroke '#2f3640' -strokewidth 1 -fill '#e0a526' -draw "roundrectangle 6,20 42,45 5,5" \
    -stroke none -fill '#f3c851' -draw "roundrectangle 9,23 39,27 2,2" \
    -fill '#3a2a05' -draw "circle 24,31 24,35" -draw "polygon 22,33 26,33 27.5,41 20.5,41" \
    -strip PNG32:icon.png
