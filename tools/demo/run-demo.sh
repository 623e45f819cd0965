#!/usr/bin/env bash
# make demo: writes the demo install beside the build and runs the main job on it.
set -euo pipefail
build=${1:-build/demo}
here=$(cd "$(dirname "$0")/../.." && pwd)
"$build/bin/makedemo" "$here/data" "$build/install"
echo
echo "== where each data file is found"
"$build/bin/demoreport"
echo
echo "== the demo scenario as the AI library loads it"
"$build/bin/scnsummary"
