#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Each Windows program given calls nothing that keeps the display or the
# machine awake: none of these functions is imported, nor named anywhere in
# the file (as GetProcAddress would need it).
set -eu
WAKE="SetThreadExecutionState PowerCreateRequest PowerSetRequest SetSuspendState"
status=0
for program in "$@"; do
    imports=$(x86_64-w64-mingw32-objdump -p "$program" | awk '
        /^[[:space:]]*DLL Name:/ { inside = 1; next }
        inside && /^[[:space:]]*[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[A-Za-z_]/ { print $3 }')
    [ -n "$imports" ] || { echo "$program: no imported functions found"; status=1; }
    for name in $WAKE; do
        if printf '%s\n' "$imports" | grep -qx "$name"; then
            echo "$program imports $name"
            status=1
        elif LC_ALL=C grep -aq "$name" "$program"; then
            echo "$program names $name"
            status=1
        fi
    done
done
exit $status
