// The landscape's final data image (.dat) with its bitmap (.bmp), read by the
// engine and by the editor. A pair the engine takes must answer every map
// query inside its tables; the editor's tables must match their counts.
//   input: the .dat file | the .bmp file
#include <string>

#include "FuzzSupport.h"
#include "editor/landscape/FinalData.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/ScapeNeighbours.h"
#include "engine/scape/vxscape.h"
#include "ext/velcomp/velcomp.h"

namespace {

Scene* g_scene = nullptr;

void walkMap() {
  for (int32_t y = 0; y < scapeMap->height; ++y)
    for (int32_t x = 0; x < scapeMap->width; ++x) {
      const MapBlock& block = vxTileBlock(x, y);
      (void)vxBlockTextureOf(block);
      (void)vxFineHeightsOf(block);
      (void)vxScapeGetHeight(x, y, 0x100000, -0x100000, 1);
      (void)vxScapeGetGroundWord(x, y, -0x180000, 0x180000);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  vxResetColourFormat();
  vxInitSurfaceMode();
  if (vxInitTrigTables() != 0) fuzz::fail("no trigonometric tables");
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  static const std::string folder = scratch.root() + "/";
  zipSetDataFolder(8, folder.c_str());
  scapeNeighbours.modelFolder = [] { return folder; };
  scapeNeighbours.dataFolder0 = [] { return folder; };
  g_scene = vxCreateScene();
  scapeScene = g_scene;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const auto parts = fuzz::splitParts(data, size, 2);
  scratch.write("in.dat", parts[0]);
  scratch.write("in.bmp", parts[1]);
  land::FinalDataTables tables;
  if (land::LoadFinalData(scratch.path("in.dat"), tables) == 1 &&
      tables.tiles.size() != 4 * size_t(tables.width) * size_t(tables.height))
    fuzz::fail("the editor's tile table does not match the map size");
  ScapeMap* before = scapeMap;
  const int32_t width = before ? before->width : 0;
  if (vxLoadScapeFile("in.dat") != 0) {
    if (scapeMap != before || (before && before->width != width)) fuzz::fail("a refused landscape replaced the map");
    return 0;
  }
  if (!scapeMap || scapeMap->width <= 0 || scapeMap->height <= 0) fuzz::fail("a taken landscape has no map");
  walkMap();
  // Free it again so that each input starts from an empty engine.
  vxFreeScapeData();
  vxFreeMapObjects();
  return 0;
}
