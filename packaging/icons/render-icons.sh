#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the one drawing, packaging/icons/quelmar.svg, into what each
# platform shows: the hicolor PNGs for Linux and app/quelmar.ico for Windows.
# The results are committed, so a build needs neither tool; run this after
# changing the drawing (Debian: librsvg2-bin, icoutils).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
svg="$here/quelmar.svg"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 16 24 32 48 64 128 256; do
    mkdir -p "$here/hicolor/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" "$svg" -o "$here/hicolor/${size}x${size}/quelmar.png"
done

# Windows shows 16, 24, 32 and 48 in lists and 256 in large views; the 256
# one is kept as PNG, as Windows takes it.
h="$here/hicolor"
icotool --create --output="$work/quelmar.ico" \
    "$h/16x16/quelmar.png" "$h/24x24/quelmar.png" "$h/32x32/quelmar.png" "$h/48x48/quelmar.png" \
    --raw="$h/256x256/quelmar.png"
cp "$work/quelmar.ico" "$root/app/quelmar.ico"
