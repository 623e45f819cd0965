#!/usr/bin/env bash
# Installs the demo patch folder beside the demo install and applies it, as a
# German installation would, to a copy of the demo's target root: the demo
# install itself stays as it is.
#   demo-patch.sh <build folder> <data folder>
set -euo pipefail
build=$(cd "$1" && pwd)
data=$(cd "$2" && pwd)
install="$build/install"
patch="$install/patch"
rm -rf "$patch" "$install/patched-target"
mkdir -p "$patch"
cp -r "$data/patch/." "$patch/"
# The patch ships its installers beside their data.
for installer in fixdata fixdataG; do
  cp "$build/bin/$installer" "$patch/"
done
cp -r "$install/target" "$install/patched-target"
registry="$install/patch-registry.ini"
printf '[Software\\Quillmoor\\Brannoch]\r\nTarget=%s\r\nLanguage=1\r\n' "$install/patched-target" > "$registry"
status=0
(cd "$patch" && BRANNOCH_REGISTRY="$registry" BRANNOCH_BOX_ANSWER=Yes "$build/bin/patchstart") || status=$?
echo "patchstart ended with $status (1: patched)"
grep -H '^SmokeDelayTime' "$install/target/DATA/AISettings.INI" "$install/patched-target/DATA/AISettings.INI"
ls "$install/patched-target/Scenario"
