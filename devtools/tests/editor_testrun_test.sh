#!/usr/bin/env bash
# End to end, headless: the editor opens the demo project, presses "US", saves
# the temporary scenario, builds its final data and starts the test runner,
# which loads that landscape, hosts the AI, plays its self test and ends with 0.
# Runs on a copy of the build's demo install.
#   editor_testrun_test.sh <bin folder> <install folder> <data folder>
set -uo pipefail
bin=$1
install=$2
data=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/editor-testrun.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cp -r "$install/target" "$install/source" "$work/" || { echo "FAIL: no demo install at $install"; exit 1; }
cp "$data/target/DATA/BR_MENUSYSTEM.INI" "$work/target/DATA/BR_MENUSYSTEM.INI"
rm -f "$work/target/DATA/OstrelLog.txt"
find "$work/target" -iname 'scenobj*' -delete
printf '[Software\\Quillmoor\\Brannoch]\r\nTarget=%s/target\r\nSource=%s/source\r\nLanguage=0\r\n' "$work" "$work" \
  >"$work/registry.ini"
export BRANNOCH_REGISTRY="$work/registry.ini"
export FIELDTEST_OPTIONS=-Self
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=offscreen

"$bin/editordemo" "$work/target" 'Projects\Normandy\Demo.qxp' US
status=$?
[ "$status" -eq 0 ] || fail "editordemo ended with $status"

scapes="$work/target/Scenario/SCAPES"
[ -s "$(find "$scapes" -maxdepth 1 -iname scenobj.dat | head -1)" ] || fail "no scenobj.dat built"
[ -s "$(find "$scapes" -maxdepth 1 -iname scenobj.bmp | head -1)" ] || fail "no scenobj.bmp built"
[ -s "$(find "$work/target/Scenario" -maxdepth 1 -iname scenobj.scn | head -1)" ] || fail "no ScenObj.scn saved"
leaves=$(grep -i '^Leaves_Ok=' "$work/target/DATA/BR_MENUSYSTEM.INI" | tr -d '\r' | cut -d= -f2)
[ "$leaves" = 1 ] || fail "the runner's self test did not reach its end (Leaves_Ok=${leaves:-missing})"
log="$work/target/DATA/OstrelLog.txt"
if [ -f "$log" ]; then
  grep -q 'No Scenario' "$log" && fail "the runner found no landscape for ScenObj"
  grep -q 'Memory not released' "$log" && fail "the AI library reports unreleased memory"
else
  fail "the runner wrote no AI log"
fi
[ "$failures" -eq 0 ] && echo "the editor's test run went through"
exit "$failures"
