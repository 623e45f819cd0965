#!/usr/bin/env bash
# rendertool's pictures are fixed: the demo scene and the demo landscape at
# 640 x 480 and 1024 x 768 come out with the SHA-256 sums below, in a debug
# build with sanitizers and in a release build alike. A change of the
# renderer that is meant to leave the pictures alone (a faster kernel, a
# cheaper clear) must keep them. The scene's sums are those of the renderer
# before its span kernels, clears and render list were made faster; the
# landscape, drawn only since then, keeps those of the build this check was
# first written against.
#   rendertool_pictures_test.sh <bin folder>           check
#   rendertool_pictures_test.sh <bin folder> --print   print the table from this build
# When a picture changes on purpose, look at the new BMPs first (the check
# keeps them when it fails and says where), then run the script with --print
# and put its lines in place of the table.
set -uo pipefail
bin=$1
mode=${2:-check}

# mode, width, height, SHA-256 of the BMP
expected=(
  "scene 640 480 846f77fcc59d440ca5623294b92634e9f1219eb6d2e9a45055f56a517bb0b59b"
  "scene 1024 768 4a357dbaf6c698572ecf86814a067e710c17f862499956bf15b38f3dc3fcdc2c"
  "landscape 640 480 2bb13e92bc0535f3a3212171b24e133b976b65961599ac840500886f3bb178c9"
  "landscape 1024 768 5afc3fc384225cd66863f4f3de5047755c4d800890c7146d009f71fce4756d6a"
)

scratch=$(mktemp -d)
keep=0
trap '[ "$keep" -eq 1 ] || rm -rf "$scratch"' EXIT
# A registry of its own: the pictures must not depend on any install.
mkdir -p "$scratch/target/DATA" "$scratch/source"
printf '[Software\\Quillmoor\\Brannoch]\r\nTarget=%s\r\nSource=%s\r\nLanguage=0\r\n' \
  "$scratch/target" "$scratch/source" >"$scratch/registry.ini"
export BRANNOCH_REGISTRY=$scratch/registry.ini SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

failures=0
for row in "${expected[@]}"; do
  read -r what width height sum <<<"$row"
  picture=$scratch/$what-${width}x$height.bmp
  option=()
  [ "$what" = landscape ] && option=(--landscape)
  if ! "$bin/rendertool" "${option[@]}" "$picture" "$width" "$height" >"$scratch/out" 2>&1; then
    echo "FAIL: rendertool ${option[*]} $width x $height failed: $(cat "$scratch/out")"
    failures=$((failures + 1))
    continue
  fi
  got=$(sha256sum "$picture" | cut -d' ' -f1)
  if [ "$mode" = --print ]; then
    echo "  \"$what $width $height $got\""
  elif [ "$got" != "$sum" ]; then
    echo "FAIL: the $what at $width x $height changed: $got, not $sum ($picture)"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -gt 0 ]; then
  keep=1
  echo "The pictures are kept in $scratch. If the change is meant, refresh the table with:"
  echo "  bash devtools/tests/rendertool_pictures_test.sh $bin --print"
  exit 1
fi
[ "$mode" = --print ] || echo "rendertool pictures: ${#expected[@]} the same as fixed"
