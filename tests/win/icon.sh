#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The icon Explorer and Screen Saver Settings show: the program's first icon
# group holds the drawing at 16, 24, 32, 48 and 256 pixels, and each image
# is app/quelmar.ico's, transparent background included.
set -u
program=$1 source_ico=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
wrestool -x --type=14 --name=1 "$program" >"$dir/group.ico" 2>/dev/null ||
    { echo "$program: no icon group 1"; exit 1; }
sizes=$(icotool -l "$dir/group.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
[ "$sizes" = "16 24 32 48 256 " ] || { echo "$program: icon sizes $sizes"; exit 1; }
mkdir "$dir/program" "$dir/source"
icotool -x -o "$dir/program" "$dir/group.ico" && icotool -x -o "$dir/source" "$source_ico" || exit 1
status=0
for size in 16 24 32 48 256; do
    a=$(ls "$dir/program"/*_${size}x${size}x32.png) b=$(ls "$dir/source"/*_${size}x${size}x32.png)
    cmp -s "$a" "$b" || { echo "$size px: not the image of $source_ico"; status=1; }
done
exit $status
