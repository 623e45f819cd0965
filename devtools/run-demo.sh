#!/usr/bin/env bash
# make demo: writes the demo install beside the build and runs the main job on it.
set -euo pipefail
build=${1:-build/demo}
here=$(cd "$(dirname "$0")/.." && pwd)
"$build/bin/makedemo" "$here/data" "$build/install"
target="$build/install/target"
# Binary data comes from the project's own writers.
for theatre in NORMANDY ITALY SARVATH; do
  mkdir -p "$target/${theatre}_OBJ"
  "$build/bin/makemodels" "$target/${theatre}_OBJ" >/dev/null
done
"$build/bin/makevdcolors" "$target/DATA/VDColorP.bmp"
mkdir -p "$target/TEXTURE"
for theatre in Normandy Italy Sarvath; do
  "$build/bin/maketexlibs" "$target/TEXTURE/$theatre" >/dev/null
done
echo
echo "== where each data file is found"
"$build/bin/demoreport"
echo
echo "== the demo scenario as the AI library loads it"
"$build/bin/scnsummary"
