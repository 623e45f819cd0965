#!/usr/bin/env bash
# The demo install as a build target: a second build right after the first
# writes no file, and a lost file is remade without touching the others.
#   demo_install_test.sh <cmake> <build folder> <data folder>
set -euo pipefail
cmake=$1
build=$2
data=$3
install=$build/install
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
build_install() { "$cmake" --build "$build" --target demo_install 2>&1; }
# Every file of the install with its time and size, one a line.
snapshot() { find "$install" -type f -printf '%P %T@ %s\n' | sort; }
# The lines of the second snapshot that differ from the first.
changed() { diff <(echo "$1") <(echo "$2") | sed -n 's/^> //p' | cut -d' ' -f1; }

build_install >/dev/null || { echo "FAIL: the first build of demo_install failed"; exit 1; }
[ -s "$install/target/Scenario/Demo.scn" ] || fail "no demo scenario after the first build"
[ -s "$install/target/ITALY_OBJ/tank.vxf" ] || fail "no models after the first build"
[ -s "$install/target/TEXTURE/Sarvath1.tlb" ] || fail "no texture library after the first build"
[ -s "$install/target/EditDirs/ScnEdDat/Data/mapsymbols.bmp" ] || fail "no map symbol sheet after the first build"
[ -s "$install/target/Projects/Normandy/Demo.qxp" ] || fail "no demo project after the first build"
for f in $(cd "$data" && find target source -type f); do
  cmp -s "$data/$f" "$install/$f" || fail "$f differs from its source"
done
for f in $(cd "$data" && find patch -type f); do
  cmp -s "$data/$f" "$install/$f" || fail "$f differs from its source"
done
[ -x "$install/patch/fixdata" ] || fail "the patch folder ships no runnable installer"

before=$(snapshot)
out=$(build_install) || fail "the second build failed"
after=$(snapshot)
[ "$before" = "$after" ] || fail "the second build rewrote: $(changed "$before" "$after" | tr '\n' ' ')"
grep -q "no work to do" <<<"$out" || fail "the second build ran commands: $out"

# A lost model: its theatre's models are written again, nothing else.
rm "$install/target/ITALY_OBJ/tank.vxf"
build_install >/dev/null || fail "the rebuild after a lost model failed"
after_model=$(snapshot)
[ -s "$install/target/ITALY_OBJ/tank.vxf" ] || fail "the lost model was not remade"
others=$(changed "$after" "$after_model" | grep -v '^target/ITALY_OBJ/' || true)
[ -z "$others" ] || fail "a lost model rewrote other files too: $others"

# A lost text file: put back alone.
rm "$install/target/Scenario/Demo.scn"
build_install >/dev/null || fail "the rebuild after a lost text file failed"
after_text=$(snapshot)
cmp -s "$data/target/Scenario/Demo.scn" "$install/target/Scenario/Demo.scn" || fail "the lost scenario was not put back"
others=$(changed "$after_model" "$after_text" | grep -v '^target/Scenario/Demo.scn$' || true)
[ -z "$others" ] || fail "a lost text file rewrote other files too: $others"

[ "$failures" -eq 0 ] && echo "demo install: incremental builds write only what is missing or stale"
exit $((failures > 0))
