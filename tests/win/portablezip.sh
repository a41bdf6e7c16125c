#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The portable zip holds one folder with the saver and the stills tool of the
# build beside it, the licence and a read-me that says how to install by
# hand; the texts with Windows line ends.
set -u
zip=$1 build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" && cmake -E tar xf "$zip" || exit 1
status=0
names=$(find . -mindepth 1 | sort | tr '\n' ' ')
expected="./Quelmar Qt ./Quelmar Qt/LICENSE.txt ./Quelmar Qt/Quelmar.scr ./Quelmar Qt/README.txt ./Quelmar Qt/quelmar-render.exe "
[ "$names" = "$expected" ] || { echo "the zip holds: $names"; status=1; }
for program in Quelmar.scr quelmar-render.exe; do
    cmp -s "Quelmar Qt/$program" "$build/$program" || { echo "$program is not the build's"; status=1; }
done
grep -q 'Right-click Quelmar.scr and choose "Install"' "Quelmar Qt/README.txt" ||
    { echo "the read-me does not say how to install"; status=1; }
for text in README.txt LICENSE.txt; do
    [ "$(grep -c "$(printf '\r')\$" "Quelmar Qt/$text")" = "$(wc -l <"Quelmar Qt/$text")" ] ||
        { echo "$text has lines without CR"; status=1; }
done
exit $status
