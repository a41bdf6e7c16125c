#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes a new Wine prefix in $1 (removing an old one) on a private Xvfb, and
# stops its wineserver again.
set -eu
PREFIX=$1
rm -rf "$PREFIX"
export WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
FIFO=$(mktemp -u)
mkfifo "$FIFO"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$FIFO" >/dev/null 2>&1 &
XVFB=$!
read -r NUMBER <"$FIFO"
rm -f "$FIFO"
export DISPLAY=":$NUMBER"
status=0
wineboot -i >/dev/null 2>&1 || status=$?
wineserver -w || true
kill "$XVFB" 2>/dev/null || true
wait "$XVFB" 2>/dev/null || true
[ -f "$PREFIX/system.reg" ] || { echo "no Wine prefix made in $PREFIX" >&2; exit 1; }
exit $status
