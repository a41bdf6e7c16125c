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
# CROSS_COMPILE finds the -posix ones through links on the PATH instead.
mkdir -p "$WORK/posix-bin"
for t in gcc g++ c++ cpp gcc-ar gcc-nm gcc-ranlib; do
    ln -sf "/usr/bin/x86_64-w64-mingw32-$t-posix" "$WORK/posix-bin/x86_64-w64-mingw32-$t"
done

cd "$WORK"
[ -d "qtbase-everywhere-src-$VERSION" ] || tar xf "$ORIG"
rm -rf qtbase-build
mkdir qtbase-build
cd qtbase-build
SRC=$WORK/qtbase-everywhere-src-$VERSION POSIX_BIN=$WORK/posix-bin \
    nice -n 19 sh "$HERE/configure-qtbase.sh"
echo "configured after $(($(date +%s) - t0)) s"
[ "${STOP_AFTER:-}" = configure ] && exit 0

PATH=$WORK/posix-bin:$PATH
export PATH
nice -n 19 make -j"${QUELMAR_KIT_JOBS:-2}"
echo "built after $(($(date +%s) - t0)) s"
rm -rf "$WORK/root"
nice -n 19 make install INSTALL_ROOT="$WORK/root"

# What a program's build does not need goes; the host tools are stripped.
rm -rf "$WORK/root$PREFIX/doc"
for t in moc rcc uic qmake qlalr qvkgen tracegen; do
    [ -f "$WORK/root$PREFIX/bin/$t" ] && strip --strip-unneeded "$WORK/root$PREFIX/bin/$t"
done
cp "$HERE/toolchain-mingw64-posix.cmake" "$WORK/root$PREFIX/"

# The same bytes from the same source: names sorted, one time, no owner.
tar -C "$WORK/root" --sort=name --mtime=@"${SOURCE_DATE_EPOCH:-0}" --owner=0 --group=0 --numeric-owner \
    -cf - "${PREFIX#/}" | xz -T1 -6 >"$OUT/$TARBALL.part"
mv "$OUT/$TARBALL.part" "$OUT/$TARBALL"
cp "$HERE/toolchain-mingw64-posix.cmake" "$OUT/"
(cd "$OUT" && sha256sum "$TARBALL" >SHA256SUMS)
[ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
echo "kit $OUT/$TARBALL made after $(($(date +%s) - t0)) s"
