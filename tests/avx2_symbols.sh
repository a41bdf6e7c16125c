#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The AVX2 build of the walk may define no code the rest of the program could
# link to but its entry point: an inline function or template built there
# could be the copy the linker keeps for everyone, and fault on a processor
# without AVX2. Data it shares (type information) is the same on every
# processor.
obj=$1
nm=${NM:-nm}
defined=$("$nm" --defined-only --extern-only -C "$obj") || exit 1
echo "$defined" | grep -q ' T avx2Walks()$' || { echo "$obj: no avx2Walks()"; exit 1; }
code=$(echo "$defined" | grep -E ' [TWwi] ' | grep -v ' T avx2Walks()$')
if [ -n "$code" ]; then
    echo "$obj shares code besides avx2Walks():"
    echo "$code"
    exit 1
fi
