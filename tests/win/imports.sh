#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Each Windows program given imports only DLLs that every Windows has: no
# MinGW runtime and no Qt DLL has to travel with it.
set -eu
SYSTEM=" advapi32 comctl32 comdlg32 dwmapi gdi32 imm32 kernel32 msvcrt netapi32 ole32 oleaut32 shell32 user32 userenv uxtheme version winmm ws2_32 wtsapi32 "
status=0
for program in "$@"; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: \(.*\)\.[dD][lL][lL]$/\1/p' | tr 'A-Z' 'a-z')
    [ -n "$dlls" ] || { echo "$program: no imports found"; status=1; }
    for dll in $dlls; do
        case "$SYSTEM" in
        *" $dll "*) ;;
        *) echo "$program imports $dll.dll"; status=1 ;;
        esac
    done
done
exit $status
