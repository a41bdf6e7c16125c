#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# MinGW-w64 does not align the stack to 32 bytes, so a Windows object built
# with AVX may touch 32-byte values on the stack only with unaligned moves.
set -u
# An object that is not there, or not an object, is no pass.
listing=$(x86_64-w64-mingw32-objdump -d "$1") || exit 1
found=$(printf '%s\n' "$listing" | grep -E 'vmov(ap|dqa)[a-z0-9]* .*%ymm' | grep -E '\(%r[sb]p')
if [ -n "$found" ]; then
    echo "$1 moves 32-byte values to or from the stack with aligned moves:"
    echo "$found"
    exit 1
fi
