#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What a release needs to give the same bytes twice, done twice under
# different conditions and compared:
# - the Debian package from one build, packaged from two staging folders
#   with different umasks, time zones and temporary folders: the same bytes,
#   and every entry at SOURCE_DATE_EPOCH;
# - the portable zip and the setup program from the Windows build, the same
#   way (when there is one);
# - the programs built as the README says from two copies of the tree at
#   paths of different lengths: the same bytes, debug information included.
#
#   reproducible.sh SOURCE_DIR BUILD_DIR [WINDOWS_DIR]
set -eu
SOURCE=$1
BUILD=$2
WINDOWS=${3:-}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export SOURCE_DATE_EPOCH=1700000000
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$WORK/tmp1" "$WORK/a-longer-temporary-folder"
(umask 022 && TZ=UTC TMPDIR="$WORK/tmp1" sh "$SOURCE/packaging/make-deb.sh" "$BUILD" "$WORK/deb1" >/dev/null)
(umask 077 && TZ=Pacific/Kiritimati TMPDIR="$WORK/a-longer-temporary-folder" \
    sh "$SOURCE/packaging/make-deb.sh" "$BUILD" "$WORK/deb2" >/dev/null)
DEB1=$(ls "$WORK"/deb1/*.deb)
DEB2=$(ls "$WORK"/deb2/*.deb)
cmp "$DEB1" "$DEB2" || fail "two packagings of one build differ"
# Every entry of the package at the given time; a file the packaging left
# at its build time would show only when the two builds were far apart.
LATE=$(dpkg-deb --fsys-tarfile "$DEB1" | tar -tv --full-time | awk '{ print $4 " " $5 }' | sort -u)
[ "$LATE" = "$(TZ=UTC date -d @$SOURCE_DATE_EPOCH '+%Y-%m-%d %H:%M:%S')" ] ||
    [ "$LATE" = "$(date -d @$SOURCE_DATE_EPOCH '+%Y-%m-%d %H:%M:%S')" ] || fail "package entries at: $LATE"
echo "deb: $(basename "$DEB1") the same twice, $(sha256sum <"$DEB1" | cut -c1-16)"

if [ -n "$WINDOWS" ]; then
    # A small program of the build stands in for the two large ones: what is
    # checked is the packaging, and compressing 36 MB four times would take
    # minutes on a busy machine.
    SMALL=$WINDOWS/quelmar-winhost.exe
    for n in 1 2; do
        mask=022
        [ $n = 2 ] && mask=077
        (umask $mask && TZ=$([ $n = 1 ] && echo UTC || echo America/St_Johns) TMPDIR="$WORK/tmp1" \
            sh "$SOURCE/packaging/windows/make-zip.sh" "$SOURCE" "$WORK/zip$n/portable.zip" "Quelmar Qt" \
            "$SMALL" Quelmar.scr "$SMALL" quelmar-render.exe \
            "$SOURCE/LICENSE" LICENSE.txt)
    done
    cmp "$WORK/zip1/portable.zip" "$WORK/zip2/portable.zip" || fail "two zips of one build differ"
    echo "zip: the same twice, $(sha256sum <"$WORK/zip1/portable.zip" | cut -c1-16)"

    # The setup program from copies of the same files at two paths, with
    # different file times.
    for dir in "$WORK/nsis1" "$WORK/a/longer/path/nsis2"; do
        mkdir -p "$dir"
        cp "$SMALL" "$dir/Quelmar.scr"
        cp "$SMALL" "$dir/quelmar-render.exe"
        cp "$WINDOWS"/packaging/windows/texts/*.txt "$SOURCE/app/quelmar.ico" "$dir/"
        [ "$dir" = "$WORK/nsis1" ] || touch -d @1600000000 "$dir"/*
        makensis -V1 -WX -DVERSION=1.0 -DVERSION4=1.0.0.0 -DSCR="$dir/Quelmar.scr" \
            -DRENDER="$dir/quelmar-render.exe" -DLICENSE="$dir/LICENSE.txt" -DREADME="$dir/README-installed.txt" \
            -DICON="$dir/quelmar.ico" -DSIDEBAR="$SOURCE/packaging/icons/setup-sidebar.bmp" \
            -DOUTFILE="$dir/QuelmarQt-setup.exe" "$SOURCE/packaging/windows/quelmar.nsi" >/dev/null
    done
    cmp "$WORK/nsis1/QuelmarQt-setup.exe" "$WORK/a/longer/path/nsis2/QuelmarQt-setup.exe" || fail "two setup programs differ"
    echo "setup program: the same twice, $(sha256sum <"$WORK/nsis1/QuelmarQt-setup.exe" | cut -c1-16)"
fi

# A user's build as the README gives it, from the tree at two paths of
# different lengths: the same programs, debug information and build ids
# included. A compiler cache would hand the second tree the first one's
# objects.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
for tree in "$WORK/t" "$WORK/a/much/longer/path/to/the/tree"; do
    mkdir -p "$tree"
    git -C "$SOURCE" ls-files -z --cached --others --exclude-standard |
        tar -C "$SOURCE" --null --no-recursion -T - -cf - | tar -C "$tree" -xf -
    cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$tree/build" --target quelmar quelmar-render -j2 >/dev/null
done
for program in quelmar quelmar-render; do
    cmp "$WORK/t/build/$program" "$WORK/a/much/longer/path/to/the/tree/build/$program" ||
        fail "$program built from the tree at two paths differs"
done
echo "programs: the same from two paths, $(sha256sum <"$WORK/t/build/quelmar" | cut -c1-16)"
