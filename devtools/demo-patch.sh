#!/usr/bin/env bash
# Applies the demo patch folder (install/patch, written by the build target
# demo_install), as a German installation would, to a copy of the demo's
# target root: the demo install itself stays as it is.
#   demo-patch.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
install="$build/install"
patch="$install/patch"
[ -x "$patch/fixdata" ] || { echo "demo-patch: no patch folder in $install; build the target demo_install" >&2; exit 1; }
rm -rf "$install/patched-target"
cp -r "$install/target" "$install/patched-target"
registry="$install/patch-registry.ini"
printf '[Software\\Quillmoor\\Brannoch]\r\nTarget=%s\r\nLanguage=1\r\n' "$install/patched-target" > "$registry"
status=0
(cd "$patch" && BRANNOCH_REGISTRY="$registry" BRANNOCH_BOX_ANSWER=Yes "$build/bin/patchstart") || status=$?
echo "patchstart ended with $status (1: patched)"
grep -H '^SmokeDelayTime' "$install/target/DATA/AISettings.INI" "$install/patched-target/DATA/AISettings.INI"
ls "$install/patched-target/Scenario"
