#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target from the demo install.
#   make-seeds.sh <bin folder> <data folder> <out folder>
# A target that reads several files gets them joined by the separator of
# FuzzSupport.h, in the order its source names.
set -euo pipefail
bin=$1 data=$2 out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sep=$'\n#--file--#\n'

BRANNOCH_REGISTRY="$work/registry.ini" "$bin/makedemo" "$data" "$work/demo" >/dev/null
target="$work/demo/target" source="$work/demo/source"
mkdir -p "$work/models" && "$bin/makemodels" "$work/models" >/dev/null
"$bin/maketexlibs" "$work/tex" >/dev/null

rm -rf "$out"
for t in scnloader unittables numbertables aisettings formation ini registry model texturelib \
         editorscenario editorlanguage font tga keylayout replayfile netmessages multiini \
         scape hal artair behaviourset editorlandscape briefingbmp vxc damagepicture sky materials \
         loadingpicture combatscripts scnmerge combinationbmp project; do
  mkdir -p "$out/$t"
done

join() {  # join <out file> <file>...
  local dest=$1 first=1
  shift
  : >"$dest"
  for f in "$@"; do
    if [ $first -eq 0 ]; then printf '%s' "$sep" >>"$dest"; fi
    cat "$f" >>"$dest"
    first=0
  done
}
empty="$work/empty" && : >"$empty"
unit="$source/UnitData"

# AI library
join "$out/scnloader/demo" "$target/Scenario/Demo.scn" "$target/Scenario/DemoEnglish.txt"
join "$out/scnloader/demo-no-text" "$target/Scenario/Demo.scn" "$empty"
join "$out/unittables/demo" "$unit/StrToInd.CSV" "$unit/Gguns.CSV" "$unit/USguns.CSV" "$unit/Gunits.CSV" "$unit/USunits.CSV"
join "$out/numbertables/demo" "$unit/StrToInd.CSV" "$unit/HitTable.CSV" "$unit/AmmoInit.CSV"
cp "$target/DATA/AISettings.INI" "$out/aisettings/demo"
cp "$target/DATA/Formation.ini" "$out/formation/demo"

join "$out/multiini/demo" "$target/DATA/Multi.ini" "$target/DATA/dpbr.ini"
# Two frames of a quiet recording; a handful of packets of each kind
head -c 1608 /dev/zero >"$out/replayfile/two-frames"
printf '\x10\x00\x01\x20\x10\x00\x34\x12\x00\x00\x00\x00\x00\x00\x00\x00\x00\x14'\
'\x08\x00\x02\x30\x08\x00\x40\x42\x0f\x00'\
'\x18\x00\x03\x30\x18\x00\x07\x01\x02\x00\x07\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'\
'\x08\x00\x04\x30\x08\x00\x02\x09\x02\x00'\
'\x10\x00\x0b\x30\x10\x00\x01\x00\x00\x00hi!\x00\x00\x00\x00\x00' >"$out/netmessages/packets"

# Platform: the INI layer with a few operations, the registry file of the demo
printf 'reads and writes\x00\x01\x02\x02\x03\x05abcde\x03\x00\x01\x00\x02\x01\x10' >"$work/ops"
join "$out/ini/demo-settings" "$target/DATA/AISettings.INI" "$work/ops"
join "$out/ini/demo-formation" "$target/DATA/Formation.ini" "$work/ops"
cp "$work/registry.ini" "$out/registry/demo"

# Engine
for m in "$work"/models/*; do cp "$m" "$out/model/$(basename "$m")"; done
# The library with its bitmap's headers and palette; the target adds the pixels.
head -c 1078 "$work/tex1_8.BMP" >"$work/bmphead"
join "$out/texturelib/demo" "$work/tex1.tlb" "$work/bmphead"
mkdir -p "$work/fonts" && "$bin/makefonts" "$work/fonts" >/dev/null
for f in "$work"/fonts/*.chr; do cp "$f" "$out/font/$(basename "$f")"; done
"$bin/makeparticles" "$work/particle.tga"
join "$out/tga/particles" "$work/particle.tga" "$empty"
mkdir -p "$out/tankpss" && "$bin/makeeffects" "$out/tankpss/demo"
"$bin/makebriefing" "$out/briefingbmp/demo24" "$out/briefingbmp/demo8"
join "$out/keylayout/demo" "$data/target/DATA/layout.txt" "$data/target/DATA/keytable.txt"
"$bin/makecockpits" "$work/cockpit" >/dev/null
cp "$work/cockpit/tiger/tigercd.vxc" "$out/vxc/station"
cp "$work/cockpit/binocularg.vxc" "$out/vxc/binoculars"
printf '\x00\x00\x00\x00' >"$out/vxc/empty"
"$bin/makedamagepics" "$out/damagepicture"

# Editor
cp "$target/Scenario/Demo.scn" "$out/editorscenario/demo"
cp "$target/EditDirs/ScnEdDat/Data/BehaviourSet.scn" "$out/editorscenario/behavioursets"
join "$out/scnmerge/demo-into-demo" "$target/Scenario/Demo.scn" "$target/Scenario/Demo.scn"
join "$out/scnmerge/demo-into-empty" "$empty" "$target/Scenario/Demo.scn"
cp "$target/Scenario/DemoEnglish.txt" "$out/editorlanguage/demo"
{
  printf '[Chunk:ScenarioName]\r\n  Name:Village Crossroads\r\n[ChunkEnd]\r\n\r\n'
  for t in GoalsText BriefingText AidText SuccessText FailuresText SCNDescription; do
    for side in German US; do
      printf '[Chunk:%s%s]\r\n%s line one\r\n\r\n%s line three\r\n[ChunkEnd]\r\n\r\n' "$t" "$side" "$t" "$side"
    done
  done
  printf '[Messages]\r\n101:Enemy tanks approaching\r\n[ChunkEnd]\r\n'
} >"$out/editorlanguage/all-texts"

# Landscape: the demo's final data (engine and editor read it), the editor's parts
mkdir -p "$work/scape" && "$bin/makescape" "$work/scape" >/dev/null
join "$out/scape/demo" "$work/scape/demo.dat" "$work/scape/demo.bmp"
join "$out/scape/no-bitmap" "$work/scape/demo.dat" "$empty"
mkdir -p "$work/engine" && "$bin/makeenginedata" "$work/engine" >/dev/null
cp "$work/engine/DATA/Setting.HAL" "$out/hal/demo"
for n in 0 1 2 3 4; do cp "$work/engine/DATA/MISC/sky$n.bmp" "$out/sky/sky$n"; done
cp "$work/engine/DATA/MISC/MTYPE.DAT" "$out/materials/demo"
cp "$work/engine/SARVATH/Bitmaps/load01.bmp" "$out/loadingpicture/load01"
cp "$work/engine/SARVATH/Bitmaps/zzot0056.bmp" "$out/loadingpicture/zzot0056"
join "$out/hal/demo-play" "$work/engine/DATA/Setting.HAL" <(printf -- '-PLAY -SOFTWARE -W800 -H600 -BPP16')
cp "$data/target/EditDirs/ScnEdDat/Data/ArtAir.txt" "$out/artair/demo"
cp "$data/target/EditDirs/ScnEdDat/Data/CombatScripts.txt" "$out/combatscripts/demo"
cp "$data/target/EditDirs/ScnEdDat/Data/BehaviourSet.txt" "$out/behaviourset/demo"
mkdir -p "$work/edit" && "$bin/makeeditdirs" "$work/edit" "$work/models" >/dev/null
eds="$work/edit/EditDirs/ScnEdDat"
cp "$eds/TexSets/NormandyS_cmb64.bmp" "$out/combinationbmp/demo"
height="$eds/Heightmp/DefaultHeight.bmp"
# Layers of the height map's size: the size, then four layers of zero words.
w=$(od -An -tu4 -j18 -N4 "$height" | tr -d ' ') h=$(od -An -tu4 -j22 -N4 "$height" | tr -d ' ')
{ head -c 26 "$height" | tail -c 8; head -c $((8 * w * h)) /dev/zero; } >"$work/layers.scp"
join "$out/editorlandscape/demo" "$eds/TexSets/default.mgs" "$eds/ObjBlocks/demo.obs" "$eds/TexSets/NormandyS.txs" \
  "$height" "$work/layers.scp"
printf '[OstrelProject]\n\\projects\\italy\\in.scp\n\\projects\\italy\\in.mgs\n\\projects\\italy\\in.obs\n\n\\in.txs\n\\inHeight.bmp\n' >"$work/in.qxp"
join "$out/project/demo" "$work/in.qxp" "$work/layers.scp" "$eds/TexSets/default.mgs" "$eds/ObjBlocks/demo.obs" \
  "$eds/TexSets/NormandyS.txs" "$height"

touch "$out/stamp"
