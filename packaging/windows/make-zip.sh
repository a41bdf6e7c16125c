#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the portable zip: the files under one folder, the same bytes from
# the same files wherever and by whomever it is made (names sorted, one time
# in UTC, fixed modes, no owner or extra times stored).
#
#   make-zip.sh SOURCE_DIR OUT.zip FOLDER FILE NAME [FILE NAME]...
#
# The time is SOURCE_DATE_EPOCH, else that of SOURCE_DIR's last commit, else
# of its CMakeLists.txt.
set -eu
[ $# -ge 5 ] || { echo "usage: $0 SOURCE_DIR OUT.zip FOLDER FILE NAME [FILE NAME]..." >&2; exit 2; }
SOURCE=$1
mkdir -p "$(dirname "$2")"
ZIP=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
FOLDER=$3
shift 3
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$SOURCE" log -1 --format=%ct 2>/dev/null || stat -c %Y "$SOURCE/CMakeLists.txt")
fi
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
mkdir "$STAGE/$FOLDER"
while [ $# -ge 2 ]; do
    cp "$1" "$STAGE/$FOLDER/$2"
    chmod 0644 "$STAGE/$FOLDER/$2"
    shift 2
done
chmod 0755 "$STAGE/$FOLDER"
find "$STAGE/$FOLDER" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$ZIP"
(cd "$STAGE" && find "$FOLDER" -type f | LC_ALL=C sort | TZ=UTC zip -X -9 -q "$ZIP" -@)
