#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Nothing a user gets names the machine it was made on: no path of the
# source, of the builds, of a home or temporary folder or of Qt's unpacked
# source, in plain or in UTF-16 text (Windows programs keep their strings in
# the latter), in any file of the Debian package, the Windows programs, the
# setup program, the portable zip and the files in it.
#
#   buildpaths.sh SOURCE_DIR BUILD_DIR [WINDOWS_DIR]
#
# The Windows part needs a Qt kit made by packaging/windows/kit/make-kit.sh
# as it is now (older kits hold their build folder's paths): with another
# one it is skipped (exit 77) once the package has passed.
set -u
SOURCE=$1
BUILD=$2
WINDOWS=${3:-}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# What gives a build folder away: the ones at hand and the usual places.
MARKERS=$WORK/markers
printf '%s\n' "$SOURCE" "$BUILD" qtbase-everywhere-src /tmp/ /var/tmp/ /root/ /home/ >"$MARKERS"
[ -n "$WINDOWS" ] && printf '%s\n' "$WINDOWS" >>"$MARKERS"
case ${HOME:-/} in /) ;; *) printf '%s/\n' "$HOME" >>"$MARKERS" ;; esac

# The files to search, one a line.
FILES=$WORK/files
: >"$FILES"
DEB=$(ls "$BUILD"/package/*.deb 2>/dev/null | head -n 1)
[ -n "$DEB" ] || { echo "FAIL: no package in $BUILD/package" >&2; exit 1; }
dpkg-deb -x "$DEB" "$WORK/deb" && dpkg-deb -e "$DEB" "$WORK/deb/DEBIAN" || exit 1
find "$WORK/deb" -type f | sort >>"$FILES"

status=0
search() { # the files listed in $1
    while read -r file; do
        for encoding in s l; do
            found=$(strings -a -e $encoding -n 6 "$file" | grep -F -f "$MARKERS" | sort -u)
            [ -z "$found" ] && continue
            echo "FAIL: ${file#"$WORK"/} holds $(echo "$found" | wc -l) such $([ $encoding = s ] && echo plain || echo UTF-16) texts:"
            echo "$found" | head -n 5 | sed 's/^/    /'
            status=1
        done
    done <"$1"
}
search "$FILES"
echo "package: $(wc -l <"$FILES") files searched"
[ -n "$WINDOWS" ] || exit $status

KIT=$(sed -n 's/^QT5_MINGW_PREFIX:[A-Z]*=//p' "$WINDOWS/CMakeCache.txt")
if [ ! -f "$KIT/quelmar-kit" ]; then
    [ $status = 0 ] || exit $status
    echo "SKIP: the Windows build's Qt kit ($KIT) was not made by packaging/windows/kit/make-kit.sh as it is now"
    echo "      (it has no quelmar-kit file): such a kit holds its build folder's paths"
    exit 77
fi
: >"$FILES"
for file in Quelmar.scr quelmar-render.exe QuelmarQt-*-setup.exe QuelmarQt-*-portable.zip; do
    set -- "$WINDOWS"/$file
    [ -f "$1" ] || { echo "FAIL: no $file in $WINDOWS" >&2; exit 1; }
    echo "$1" >>"$FILES"
done
mkdir "$WORK/zip"
(cd "$WORK/zip" && cmake -E tar xf "$WINDOWS"/QuelmarQt-*-portable.zip) || exit 1
find "$WORK/zip" -type f | sort >>"$FILES"
search "$FILES"
echo "Windows: $(wc -l <"$FILES") files searched"
exit $status
