#!/usr/bin/env bash
# The build's programs that read the demo install, run from a build folder
# without a registry file: they take the demo build's one, or say in one line
# how to make it and end with 1 instead of the install's "RegistryKey not
# found" box.
#   registry_hint_test.sh <bin folder>
set -uo pipefail
bin=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
unset BRANNOCH_REGISTRY
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Copies of the programs in a build folder of their own; the libraries stay in the build's.
other=$scratch/build/other/bin
mkdir -p "$other"
programs=(rendertool demoreport scnsummary maptool)
for p in "${programs[@]}"; do cp "$bin/$p" "$other/"; done
run() { LD_LIBRARY_PATH=$bin "$@" >"$scratch/out" 2>"$scratch/err"; }
expect_hint() {  # program, what the line names, command...
  local program=$1 names=$2
  shift 2
  run "$@"
  local status=$?
  [ "$status" -eq 1 ] || fail "$program without a registry ended with $status, not 1"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "$program printed $(wc -l <"$scratch/err") lines: $(cat "$scratch/err")"
  grep -q "^$program: .*make demo.*BRANNOCH_REGISTRY" "$scratch/err" ||
    fail "$program's line does not say how to make the file: $(cat "$scratch/err")"
  grep -qF "$names" "$scratch/err" || fail "$program's line does not name $names: $(cat "$scratch/err")"
  ! grep -q "RegistryKey" "$scratch/out" "$scratch/err" || fail "$program still reports the missing key"
  [ ! -s "$scratch/out" ] || fail "$program wrote to stdout: $(cat "$scratch/out")"
}

# No registry anywhere near.
expect_hint rendertool "no demo registry file" "$other/rendertool" "$scratch/frame.bmp" 64 48
[ ! -e "$scratch/frame.bmp" ] || fail "rendertool drew a frame without a registry"
expect_hint demoreport "no demo registry file" "$other/demoreport"
expect_hint scnsummary "no demo registry file" "$other/scnsummary"
expect_hint maptool "no demo registry file" "$other/maptool" "$scratch/maps"
# A registry named by the variable that is not there.
BRANNOCH_REGISTRY=$scratch/none.ini expect_hint rendertool "$scratch/none.ini" "$other/rendertool" "$scratch/frame.bmp" 64 48

# The demo build beside it has one: taken without a word.
mkdir -p "$scratch/build/demo/bin" "$scratch/target/DATA" "$scratch/source"
printf '[Software\\Quillmoor\\Brannoch]\r\nTarget=%s\r\nSource=%s\r\nLanguage=0\r\n' \
  "$scratch/target" "$scratch/source" >"$scratch/build/demo/bin/registry.ini"
run "$other/rendertool" "$scratch/frame.bmp" 64 48
status=$?
[ "$status" -eq 0 ] || fail "rendertool with the demo build's registry ended with $status: $(cat "$scratch/err")"
[ -s "$scratch/frame.bmp" ] || fail "rendertool with the demo build's registry drew no frame"
! grep -q "RegistryKey\|registry" "$scratch/out" "$scratch/err" || fail "rendertool complained: $(cat "$scratch/err")"

[ "$failures" -eq 0 ] && echo "registry hint: one line and status 1 without a registry; the demo build's taken when there"
exit $((failures > 0))
