// Loads the demo scenario into the AI library and draws the engine's
// tactical map screen over a plain background: wide mode and each side page
// in normal mode, with an artillery order and a recon report on the map; then,
// with the map closed, the MouseTank panel. Writes each as a BMP.
//   maptool <output folder> [scenario]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/SarvathAI.h"
#include "ai/core/Geometry.h"
#include "ai/core/InstallPaths.h"
#include "ai/core/MainLoopAI.h"
#include "ai/data/NumberTables.h"
#include "ai/world/Language.h"
#include "ai/world/UnitStatus.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/DataPaths.h"
#include "engine/host/DeviceModules.h"
#include "engine/host/EngineHost.h"
#include "engine/host/map/BriefingMap.h"
#include "engine/host/map/MapInput.h"
#include "engine/host/map/MapScreen.h"
#include "engine/host/map/MouseTank.h"
#include "engine/host/map/ReconReports.h"
#include "engine/host/map/SidePages.h"
#include "engine/render/ColourTables.h"
#include "engine/render/FixedMath.h"
#include "engine/render/Surface.h"
#include "engine/scape/vxscape.h"
#include "DemoRegistry.h"
#include "platform/Platform.h"
#include "testsupport/InProcessVectorDisplay.h"

namespace {

void put32(std::vector<uint8_t>& f, uint32_t v) {
  for (int k = 0; k < 4; ++k) f.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

bool writeBmp(const std::string& path, const Viewport* viewport) {
  const int32_t w = viewport->width, h = viewport->height;
  const uint16_t* pixels = viewport->surface->pixels16();
  const uint32_t rowBytes = (3 * w + 3) & ~3u;
  std::vector<uint8_t> f = {'B', 'M'};
  put32(f, 54 + rowBytes * h);
  put32(f, 0);
  put32(f, 54);
  put32(f, 40);
  put32(f, w);
  put32(f, h);
  put32(f, 1 | 24 << 16);
  for (int k = 0; k < 6; ++k) put32(f, 0);
  for (int32_t y = h - 1; y >= 0; --y) {
    const size_t start = f.size();
    for (int32_t x = 0; x < w; ++x) {
      const uint16_t p = pixels[y * w + x];
      for (int c : {2, 1, 0}) f.push_back(static_cast<uint8_t>(vxUnpackChannel(p, c)));
    }
    f.resize(start + rowBytes, 0);
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(f.data(), 1, f.size(), file) == f.size();
  return std::fclose(file) == 0 && ok;
}

void useTheAILibrary() {
  testsupport::bindInProcessVectorDisplay();
  vxSetAIEntry("_GetMsgString", reinterpret_cast<void*>(&_GetMsgString));
  vxSetAIEntry("_GetDamageStatus", reinterpret_cast<void*>(&_GetDamageStatus));
}

// The first unit of the German side's player platoon becomes the player's.
bool choosePlayer() {
  for (int p = 0; p < MAXPLATOON; ++p) {
    const TPlatoon& pl = _Platoon[p];
    if (!pl.Name[0] || !pl.PlayerPlatoon || pl.Nation != 0 || pl.UnitCnt == 0) continue;
    vxPlayerUnit = pl.Member[0];
    _PlayerNat = pl.Nation;
    bridge.platoonCount = pl.UnitCnt > 8 ? 8 : pl.UnitCnt;
    for (int m = 0; m < bridge.platoonCount; ++m) bridge.platoonMembers[m] = pl.Member[m];
    return true;
  }
  return false;
}

void frame(Viewport* viewport) {
  vxFillSurface(viewport->surface, 0x00405060);  // the 3-D view's place
  vxDrawMapScreen(viewport, viewport);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: maptool <output folder> [scenario]\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  const char* scenario = argc > 2 ? argv[2] : "Demo";
  if (useDemoRegistry("maptool").empty()) return 1;
  InitDataDirs();
  InitAllocTracer(GetDataDir(0));
  InitAngleTable();
  FillTrigTables(&_mg);
  _mg.MapWidth = _mg.MapHeight = 128;
  InitCSV();
  LoadHitTableCSV();
  if (!LoadSCNFile(scenario, GAME_SINGLE, 0, 0) || !LoadLanguage(scenario, "Global", 0)) {
    std::fprintf(stderr, "maptool: scenario %s not loaded\n", scenario);
    return 1;
  }
  if (!choosePlayer()) {
    std::fprintf(stderr, "maptool: no player platoon\n");
    return 1;
  }
  useTheAILibrary();
  vxResetColourFormat();
  vxInitSurfaceMode();
  vxInitTrigTables();
  vxLoadEngineFonts(vxDataPath(0));
  Viewport* viewport = vxCreateViewport(0, 640, 480);
  if (!viewport) return 1;

  vxInitMapCursors();
  vxSetMapScreen(1);
  frame(viewport);  // opening: pictures, display, markers
  frame(viewport);  // centred on the player's unit
  if (!briefingPicture) {
    std::fprintf(stderr, "maptool: the briefing map did not load\n");
    return 1;
  }
  int markers = 0;
  for (int i = 0; i < kMapMarkers; ++i) markers += mapMarkers[i].state != 0;
  std::printf("briefing map %d x %d, current map %s, %d unit symbols, view %d, %d at zoom 0x%X\n", briefingWidth,
              briefingHeight, currentBriefingPicture ? "loaded" : "missing", markers, mapScreen.mapViewX,
              mapScreen.mapViewY, mapScreen.mapZoom);

  int failures = 0;
  auto save = [&](const char* name) {
    frame(viewport);
    const std::string path = out + name;
    if (writeBmp(path, viewport)) std::printf("written: %s\n", path.c_str());
    else ++failures, std::fprintf(stderr, "maptool: cannot write %s\n", path.c_str());
  };
  save("map-wide.bmp");
  vxMapScreenMouse(620, 240, 1);  // to normal mode
  struct Page {
    int32_t tabX;
    const char* file;
  };
  for (const Page p : {Page{90, "map-messages.bmp"}, Page{400, "map-platoon.bmp"}, Page{520, "map-goals.bmp"}}) {
    vxMapScreenMouse(p.tabX, 20, 1);
    if (mapScreen.mapPage == 4) vxMapScreenMouse(400, 100, 0);  // the first member's damage panel
    save(p.file);
  }
  vxMapScreenMouse(200, 20, 1);  // artillery
  frame(viewport);               // lists the strikes
  if (artilleryOrders.strikeOfRow[0] >= 0) vxMapScreenMouse(365, 128, 1);  // a high-explosive order
  save("map-artillery.bmp");
  std::printf("artillery: %s\n", artilleryOrders.strikeOfRow[0] >= 0 ? "an order placed on row A" : "no strikes");
  vxMapScreenMouse(620, 340, 1);  // the current picture
  save("map-current.bmp");
  vxMapScreenMouse(620, 340, 1);  // back to the briefing picture
  _Timing[TIM_MISSION_TIME] = 60000;
  vxInstallMapScreen();  // the reports read the map's markers
  vxInstallReconDefaults();
  vxMapScreenMouse(623, 147, 1);  // the report button
  save("map-recon.bmp");
  std::printf("recon report: %d units\n", reconSnapshots.counts[(reconSnapshots.ring + 3) % 4]);

  // The map closed: the MouseTank panel over the view.
  vxSetMapScreen(0);
  vxInstallMouseTankDefaults();
  engineHost.gameIni = vxDataPath(0) + "BR_GAME.INI";  // where [MOUSETANK] places the panel
  vxInitMouseTank(viewport, (vxDataPath(3) + "mtank.vxf").c_str());
  vxLoadMouseTankPos();
  frame(viewport);
  vxDrawMouseTank(viewport);
  const std::string panel = out + "map-mousetank.bmp";
  if (writeBmp(panel, viewport)) std::printf("written: %s\n", panel.c_str());
  else ++failures;
  vxFreeMouseTank();
  vxFreeReconLayer();
  vxFreeViewport(viewport);
  vxReleaseEngineFonts();
  ShutDownSCNFile();
  ShutDownCSV();
  ShutDownAllocTracer();
  return failures ? 1 : 0;
}
