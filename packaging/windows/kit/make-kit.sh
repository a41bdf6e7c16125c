#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Qt kit the Windows build links: Qt 5.15.8's qtbase (Core, Gui,
# Widgets), static and release-only, cross-built for Windows x86_64 with
# Debian's posix-threads MinGW-w64 compilers from Debian's own source package,
# qtbase-opensource-src, fetched with apt-get. About 26 minutes of two cores.
#
#   make-kit.sh OUTDIR [WORKDIR]
#
# OUTDIR gets qt5-mingw64-5.15.8-static.tar.xz (unpacking to
# opt/qt5-mingw64), its SHA256SUMS and the toolchain file: the layout ./dev
# reads from QUELMAR_WINDOWS_KIT. WORKDIR (default OUTDIR/work) holds the
# source and the build; it is removed once the kit is made.
# STOP_AFTER=configure stops once Qt is configured (a quick check that the
# source and the compilers are there).
#
# The kit's bytes depend only on Qt's source and this recipe, not on where or
# when it was made: every compiler call (target and host tools, qmake too)
# maps the work folder to ".", generated files that record the build folder
# are rewritten, and the tarball has fixed names, order, times and owner. Two
# kits made in two folders compare equal (docs/windows-build.md).
#
# Needs, besides the project's packages: g++ make perl python3 xz-utils
# g++-mingw-w64-x86-64-posix, and network access to the Debian archive. The
# machine's apt configuration is left alone: the source index is fetched
# into WORKDIR with a sources list of its own.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [WORKDIR]" >&2; exit 2; }
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
OUT=$(cd "$1" && pwd)
WORK=${2:-$OUT/work}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
VERSION=5.15.8
PREFIX=/opt/qt5-mingw64
TARBALL=qt5-mingw64-$VERSION-static.tar.xz
ARCHIVE=${QUELMAR_DEBIAN_ARCHIVE:-http://deb.debian.org/debian}
t0=$(date +%s)

# The source package, through apt with a deb-src list and index of our own.
APT=$WORK/apt
mkdir -p "$APT/sources.list.d" "$APT/lists/partial" "$APT/cache/archives/partial" "$WORK/source"
cat >"$APT/sources.list.d/qtbase-source.sources" <<SOURCES
Types: deb-src
URIs: $ARCHIVE
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_own() {
    apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APT/sources.list.d" \
        -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" -o Debug::NoLocking=true \
        -o APT::Sandbox::User="$(id -un)" "$@"
}
ORIG=$(ls "$WORK"/source/qtbase-opensource-src_$VERSION+dfsg.orig.tar.* 2>/dev/null | head -n 1 || true)
if [ -z "$ORIG" ]; then
    apt_own update
    (cd "$WORK/source" && apt_own source --download-only "qtbase-opensource-src")
    ORIG=$(ls "$WORK"/source/qtbase-opensource-src_$VERSION+dfsg.orig.tar.* 2>/dev/null | head -n 1 || true)
    if [ -z "$ORIG" ]; then
        echo "Debian's qtbase-opensource-src is not Qt $VERSION here: $(ls "$WORK/source")" >&2
        exit 1
    fi
fi
echo "source: $ORIG"

# x86_64-w64-mingw32-{gcc,g++} are the win32-threads compilers by default:
# CROSS_COMPILE finds the -posix ones through the PATH instead. Each compiler
# Qt uses, the host's gcc/g++ for qmake, moc and rcc included, is a small
# script there that maps the work folder away (__FILE__ in asserts, debug
# info), which qmake's own flags could not reach for qmake itself.
BIN=$WORK/bin
rm -rf "$BIN"
mkdir -p "$BIN"
compiler() { # name real-compiler
    printf '#!/bin/sh\nexec %s %s "$@"\n' "'$2'" "'-ffile-prefix-map=$WORK=.'" >"$BIN/$1"
    chmod +x "$BIN/$1"
}
for t in gcc g++ c++; do
    compiler "x86_64-w64-mingw32-$t" "/usr/bin/x86_64-w64-mingw32-$t-posix"
done
for t in cpp gcc-ar gcc-nm gcc-ranlib; do
    ln -s "/usr/bin/x86_64-w64-mingw32-$t-posix" "$BIN/x86_64-w64-mingw32-$t"
done
compiler gcc /usr/bin/gcc
compiler g++ /usr/bin/g++
PATH=$BIN:$PATH
# rcc stamps resources with this time instead of the files' own.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1673308800}
export PATH SOURCE_DATE_EPOCH

# Folder names without the machine's or Qt's tarball name in them: what
# stays of a path after the mapping is ./qtbase/... or ./build/...
cd "$WORK"
if [ ! -d qtbase ]; then
    mkdir qtbase.part
    tar -C qtbase.part --strip-components=1 -xf "$ORIG"
    mv qtbase.part qtbase
fi
rm -rf build
mkdir build
cd build
SRC=$WORK/qtbase POSIX_BIN=$BIN \
    nice -n 19 ionice -c3 sh "$HERE/configure-qtbase.sh"
echo "configured after $(($(date +%s) - t0)) s"
[ "${STOP_AFTER:-}" = configure ] && exit 0

nice -n 19 ionice -c3 make -j"${QUELMAR_KIT_JOBS:-2}"
echo "built after $(($(date +%s) - t0)) s"
rm -rf "$WORK/root"
nice -n 19 ionice -c3 make install INSTALL_ROOT="$WORK/root"
KIT=$WORK/root$PREFIX

# What a program's build does not need goes; the host tools are stripped.
rm -rf "$KIT/doc"
for t in moc rcc uic qmake qlalr qvkgen tracegen; do
    [ -f "$KIT/bin/$t" ] && strip --strip-unneeded "$KIT/bin/$t"
done
cp "$HERE/toolchain-mingw64-posix.cmake" "$KIT/"

# qmake's link files name the build folder: the .prl files where each
# library was built (nothing reads that once installed), the bundled
# libraries' .pri files where they lie (the installed lib folder instead).
find "$KIT" -name '*.prl' -exec sed -i '/^QMAKE_PRL_BUILD_DIR /d' {} +
sed -i "s|$WORK/build/lib/|\$\$[QT_INSTALL_LIBS]/|g" "$KIT"/mkspecs/modules/qt_ext_*.pri
if grep -rlaF "$WORK" "$KIT"; then
    echo "the files above still hold the work folder $WORK" >&2
    exit 1
fi
# Tells a kit made this way from an older one (tests look for it).
echo "reproducible 1" >"$KIT/quelmar-kit"

# The same bytes from the same source: names sorted, one time, no owner,
# the modes not the umask's, xz on one thread with fixed settings.
tar -C "$WORK/root" --sort=name --format=gnu --mtime=@"$SOURCE_DATE_EPOCH" \
    --owner=0 --group=0 --numeric-owner --mode=u+rwX,go+rX,go-w \
    -cf - "${PREFIX#/}" | xz -T1 -6 --check=crc64 >"$OUT/$TARBALL.part"
mv "$OUT/$TARBALL.part" "$OUT/$TARBALL"
cp "$HERE/toolchain-mingw64-posix.cmake" "$OUT/"
(cd "$OUT" && sha256sum "$TARBALL" >SHA256SUMS)
[ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
echo "kit $OUT/$TARBALL made after $(($(date +%s) - t0)) s"
