#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from a build: its install rules into a staging
# folder, stripped, then dpkg-deb. The same build gives the same bytes
# wherever and by whomever it is packaged: file times set to
# SOURCE_DATE_EPOCH (else the time of the last commit, else of the source),
# modes and owners fixed, names sorted by dpkg-deb.
#
#   make-deb.sh BUILD_DIR OUT_DIR      -> OUT_DIR/quelmar_VERSION_ARCH.deb
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUT_DIR" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
mkdir -p "$2"
OUT=$(cd "$2" && pwd)
SOURCE=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$BUILD/CMakeCache.txt")
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$SOURCE" log -1 --format=%ct 2>/dev/null || stat -c %Y "$SOURCE/CMakeLists.txt")
fi
export SOURCE_DATE_EPOCH

STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
ROOT=$STAGE/root
DESTDIR=$ROOT cmake --install "$BUILD" --prefix /usr --strip >/dev/null

# The control files: the fields CMake filled in, the library dependencies
# dpkg-shlibdeps finds (it wants a debian/control to stand in), the size in
# kibibytes as dpkg-gencontrol counts it, the checksums, the maintainer
# script.
mkdir -p "$ROOT/DEBIAN" "$STAGE/debian"
: >"$STAGE/debian/control"
ARCH=$(dpkg --print-architecture)
SHLIBS=$(cd "$STAGE" && find root/usr/bin -type f -print | LC_ALL=C sort |
    xargs dpkg-shlibdeps -O | sed -n 's/^shlibs:Depends=//p')
[ -n "$SHLIBS" ] || { echo "dpkg-shlibdeps found no libraries" >&2; exit 1; }
SIZE=$(cd "$ROOT" && find usr \( -type f -printf '%s\n' \) -o \( ! -type f -printf '1024\n' \) |
    awk '{ k += int(($1 + 1023) / 1024) } END { print k }')
sed -e "s/^Architecture: ARCHITECTURE/Architecture: $ARCH/" -e "s/INSTALLED_SIZE/$SIZE/" \
    -e "s/SHLIBS_DEPENDS/$SHLIBS/" "$BUILD/packaging/control/control" >"$ROOT/DEBIAN/control"
cp "$BUILD/packaging/control/postrm" "$ROOT/DEBIAN/postrm"
(cd "$ROOT" && find usr -type f -print | LC_ALL=C sort | xargs md5sum) >"$ROOT/DEBIAN/md5sums"

# Whatever the umask and the file system: directories and programs 0755,
# the rest 0644; one time for every entry.
find "$ROOT" -type d -exec chmod 0755 {} +
find "$ROOT" -type f -perm /0111 -exec chmod 0755 {} +
find "$ROOT" -type f ! -perm /0111 -exec chmod 0644 {} +
chmod 0755 "$ROOT/DEBIAN/postrm"
find "$ROOT" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

VERSION=$(sed -n 's/^Version: //p' "$ROOT/DEBIAN/control")
DEB=$OUT/quelmar_${VERSION}_$ARCH.deb
dpkg-deb --root-owner-group -Zxz --build "$ROOT" "$DEB" >/dev/null
echo "$DEB"
