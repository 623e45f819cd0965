#!/usr/bin/env bash
# make demo: the demo install is brought up to date by the build (target
# demo_install); this runs the main job on it.
set -euo pipefail
build=${1:-build/demo}
here=$(cd "$(dirname "$0")/.." && pwd)
# The AI's log is the last run's output, not part of the install: each run
# starts from the install as the build left it.
rm -f "$build/install/target/DATA/OstrelLog.txt"
echo
echo "== the demo patch, applied to a copy of the target root"
bash "$here/devtools/demo-patch.sh" "$build"
echo
echo "== where each data file is found"
"$build/bin/demoreport"
echo
echo "== the demo scenario as the AI library loads it"
"$build/bin/scnsummary"
echo
echo "== the demo landscape drawn by the engine (terrain, objects and tanks under the sky, rain and smoke)"
"$build/bin/rendertool" --landscape "$build/landscape.bmp" 1024 768 && echo "written: $build/landscape.bmp"
echo
echo "== the tactical map screen drawn by the engine (wide, each side page, an artillery order) and the MouseTank"
"$build/bin/maptool" "$build"
echo
echo "== the test runner's self test on the demo scenario"
bash "$here/devtools/run-fieldtest.sh" "$build"
echo
echo "== the editor's test run: the demo project opened, \"US\" pressed, the runner's self test on ScenObj"
cp "$here/data/target/DATA/BR_MENUSYSTEM.INI" "$build/install/target/DATA/BR_MENUSYSTEM.INI"
editor_status=0
FIELDTEST_OPTIONS=-Self SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=offscreen \
  "$build/bin/editordemo" "$build/install/target" 'Projects\Normandy\Demo.qxp' US || editor_status=$?
leaves=$(grep -i '^Leaves_Ok=' "$build/install/target/DATA/BR_MENUSYSTEM.INI" | tr -d '\r' | cut -d= -f2)
echo "runner's Leaves_Ok: ${leaves:-missing}"
exit "$editor_status"
