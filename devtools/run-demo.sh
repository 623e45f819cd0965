#!/usr/bin/env bash
# make demo: the demo install is brought up to date by the build (target
# demo_install); this runs the main job on it.
set -euo pipefail
build=${1:-build/demo}
here=$(cd "$(dirname "$0")/.." && pwd)
echo
echo "== the demo patch, applied to a copy of the target root"
bash "$here/devtools/demo-patch.sh" "$build"
echo
echo "== where each data file is found"
"$build/bin/demoreport"
echo
echo "== the demo scenario as the AI library loads it"
"$build/bin/scnsummary"
