#!/usr/bin/env bash
# The demo files come out the same on every run: every demo writer of the
# build runs twice, into two scratch installs, and the two are compared byte
# for byte; so are the pictures the demo run draws (the landscape frame and
# the tactical map screens).
#   demo_identical_test.sh <bin folder> <data folder> <devtools source folder>
set -euo pipefail
bin=$1
data=$2
devtools=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# The writers the demo install is built with, as devtools/CMakeLists.txt runs
# them. The check below keeps the list complete.
writers=(makedemo makemodels maketexlibs makecockpits makefonts makeparticles makeeffects makesounds
         makevdcolors makedamagepics makeeditdirs scapetool makemapsymbols makeenginedata makebriefing)
missing=
for program in $(grep -oE 'COMMAND +[a-z]+' "$devtools/CMakeLists.txt" | awk '{print $2}' | sort -u); do
  [ -x "$bin/$program" ] || continue  # not one of the build's programs
  [[ " ${writers[*]} " == *" $program "* ]] || missing="$missing $program"
done
if [ -n "$missing" ]; then
  echo "FAIL: demo writers not run by this test: $missing"
  exit 1
fi

# One whole demo install (and the run's pictures) under $1.
write_demo() {
  local root=$1 target=$1/install/target
  export BRANNOCH_REGISTRY=$root/registry.ini  # never the build's own
  "$bin/makedemo" "$data" "$root/install" >/dev/null
  # The slow ones that need nothing of the others run beside them.
  mkdir -p "$target/WAVE"
  "$bin/makesounds" "$target/WAVE" "$data/target/DATA/GlobalEnglish.txt" "$data/target/Scenario/DemoEnglish.txt" >/dev/null &
  local sounds=$!
  "$bin/rendertool" --landscape "$root/landscape.bmp" 320 240 >/dev/null &
  local frame=$!
  for theatre in NORMANDY ITALY SARVATH; do
    mkdir -p "$target/${theatre}_OBJ"
    "$bin/makemodels" "$target/${theatre}_OBJ" >/dev/null
  done
  mkdir -p "$target/TEXTURE" "$target/DATA/MISC" "$target/DATA/DAMAGEPIC" \
           "$target/Scenario/SCAPES" "$target/Projects/Normandy" "$target/EditDirs/ScnEdDat/Data"
  for theatre in Normandy Italy Sarvath; do "$bin/maketexlibs" "$target/TEXTURE/$theatre" >/dev/null; done
  "$bin/makecockpits" "$target/TEXTURE/cockpit" >/dev/null
  "$bin/makefonts" "$target/DATA/MISC" >/dev/null
  "$bin/makeparticles" "$target/DATA/MISC/particle.tga" >/dev/null
  "$bin/makeeffects" "$target/DATA/MISC/tank.pss" >/dev/null
  "$bin/makevdcolors" "$target/DATA/VDColorP.bmp" >/dev/null
  "$bin/makedamagepics" "$target/DATA/DAMAGEPIC" >/dev/null
  "$bin/makeeditdirs" "$target" "$target/NORMANDY_OBJ" >/dev/null
  "$bin/scapetool" "$target" "$target/NORMANDY_OBJ" "$target/Scenario/SCAPES" demo \
    --scenario "$data/target/Scenario/Demo.scn" --blocks "$target/EditDirs/ScnEdDat/ObjBlocks/demo.obs" \
    --place --data "$data/target/DATA" --project "$target/Projects/Normandy/Demo.qxp" >/dev/null
  "$bin/makemapsymbols" "$target/EditDirs/ScnEdDat/Data/mapsymbols.bmp" >/dev/null
  "$bin/makeenginedata" "$target" >/dev/null
  "$bin/makebriefing" "$target/Scenario/DemoBrief.bmp" "$target/DATA/current_briefingmap.bmp" >/dev/null
  # The run's pictures; their log lines go to the install's log, which is time-stamped.
  "$bin/maptool" "$root" >/dev/null
  wait "$sounds"
  wait "$frame"
  rm -f "$target/DATA/OstrelLog.txt"
}

# Both at once: the two runs share nothing but the sources they read.
write_demo "$scratch/a" >"$scratch/a.log" 2>&1 & first=$!
write_demo "$scratch/b" >"$scratch/b.log" 2>&1 & second=$!
status=0
wait "$first" || { echo "FAIL: the first run of the writers failed:"; cat "$scratch/a.log"; status=1; }
wait "$second" || { echo "FAIL: the second run of the writers failed:"; cat "$scratch/b.log"; status=1; }
[ "$status" -eq 0 ] || exit 1

list() { (cd "$1" && find . -type f ! -name registry.ini ! -name '*.log' | sort); }
files_a=$(list "$scratch/a")
files_b=$(list "$scratch/b")
if [ "$files_a" != "$files_b" ]; then
  echo "FAIL: the two runs wrote different files:"
  diff <(echo "$files_a") <(echo "$files_b") || true
  exit 1
fi
count=$(echo "$files_a" | wc -l)
[ "$count" -gt 100 ] || { echo "FAIL: only $count files written"; exit 1; }
# The registry names its own install, so it differs only in the folder.
differ=0
while read -r f; do
  cmp -s "$scratch/a/$f" "$scratch/b/$f" || { echo "FAIL: $f differs between the two runs"; differ=1; }
done <<<"$files_a"
sed "s|$scratch/a|ROOT|g" "$scratch/a/registry.ini" | cmp -s - <(sed "s|$scratch/b|ROOT|g" "$scratch/b/registry.ini") ||
  { echo "FAIL: the registry files differ beyond their folders"; differ=1; }
[ "$differ" -eq 0 ] || exit 1
echo "demo files: $count written twice, byte for byte the same"
