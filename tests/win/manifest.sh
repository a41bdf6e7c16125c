#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The program carries one application manifest, resource 1 of type
# RT_MANIFEST (24), the one Windows' loader reads: well-formed, per-monitor
# DPI aware, and asking for the common controls version 6.
set -u
program=$1
list=$(wrestool -l --type=24 "$program")
[ "$(printf '%s\n' "$list" | grep -c .)" = 1 ] && printf '%s\n' "$list" | grep -q -- '--name=1 ' ||
    { echo "$program: not one manifest named 1:"; echo "$list"; exit 1; }
manifest=$(mktemp)
trap 'rm -f "$manifest"' EXIT
wrestool -x --raw --type=24 --name=1 "$program" >"$manifest"
xmllint --noout "$manifest" || exit 1
value() { xmllint --xpath "$1" "$manifest" 2>/dev/null; }
status=0
check() {
    got=$(value "$2")
    [ "$got" = "$3" ] || { echo "$1: '$got', not '$3'"; status=1; }
}
check dpiAware 'string(//*[local-name()="dpiAware"])' 'true/pm'
check dpiAwareness 'string(//*[local-name()="dpiAwareness"])' 'PerMonitorV2,PerMonitor'
controls='//*[local-name()="dependentAssembly"]/*[local-name()="assemblyIdentity"][@name="Microsoft.Windows.Common-Controls"]'
check "common controls" "string($controls/@version)" '6.0.0.0'
check "common controls' key" "string($controls/@publicKeyToken)" '6595b64144ccf1df'
exit $status
