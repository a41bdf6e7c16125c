#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the drawings, packaging/icons/quelmar.svg and quelmar-small.svg for
# the two smallest sizes, into what each platform shows: the hicolor PNGs for
# Linux and app/quelmar.ico for Windows.
# The results are committed, so a build needs neither tool; run this after
# changing the drawing (Debian: librsvg2-bin, icoutils, imagemagick).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
svg="$here/quelmar.svg"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The list sizes have a drawing of their own (quelmar-small.svg).
for size in 16 24 32 48 64 128 256; do
    mkdir -p "$here/hicolor/${size}x${size}"
    drawing=$svg
    [ "$size" -le 24 ] && drawing="$here/quelmar-small.svg"
    rsvg-convert --width "$size" --height "$size" "$drawing" -o "$here/hicolor/${size}x${size}/quelmar.png"
done

# Windows shows 16, 24, 32 and 48 in lists and 256 in large views; the 256
# one is kept as PNG, as Windows takes it.
h="$here/hicolor"
icotool --create --output="$work/quelmar.ico" \
    "$h/16x16/quelmar.png" "$h/24x24/quelmar.png" "$h/32x32/quelmar.png" "$h/48x48/quelmar.png" \
    --raw="$h/256x256/quelmar.png"
cp "$work/quelmar.ico" "$root/app/quelmar.ico"

# The setup program's welcome and finish pages: the drawing on the dark of
# the animation, at the size NSIS's pages take (164x314, BMP).
rsvg-convert --width 128 --height 128 "$svg" -o "$work/sidebar-icon.png"
convert -size 164x314 xc:'#000000' "$work/sidebar-icon.png" -geometry +18+60 -composite \
    -type TrueColor BMP3:"$here/setup-sidebar.bmp"
