/*
 * Builds the small world that the map tests run in and records what the engine sends out of it.
 * SetUp allocates the target and unit records in the arena, then points the AI library's message,
 * chat and log entries and the barrage launcher at local recorders, which append to the shared
 * lists that tests read. Tests place units, a scenario size and a picture on top of that before
 * they draw. TearDown takes the same things apart, with the display and the globals let go before
 * the memory under them.
 */
#include "MapTestKit.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/Commands.h"
#include "engine/host/EngineHost.h"
#include "engine/host/sim/TimedImpacts.h"
#include "engine/render/ColourTables.h"
#include "engine/render/Font.h"
#include "testsupport/InProcessVectorDisplay.h"

namespace maptest {

std::map<int, std::string> texts;
std::vector<int> asked;
std::vector<Barrage> barrages;
std::vector<std::pair<int, std::string>> chats;
std::vector<std::pair<std::string, std::string>> logLines;

bool wasAsked(int id) { return std::find(asked.begin(), asked.end(), id) != asked.end(); }

namespace {

// The pointer returned belongs to the string in the map, so it lasts until the test changes or
// erases that entry. The id is recorded even when no text is found.
const char* messageText(int id) {
  asked.push_back(id);
  auto it = texts.find(id);
  return it == texts.end() ? nullptr : it->second.c_str();
}

int sendChat(int recipient, const char* line) {
  chats.emplace_back(recipient, line ? line : "");
  return 0;
}

int sendLog(int category, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // An argument is read just when the format is exactly "%s". For other formats its type is not
  // known here, and reading it as a string would be undefined.
  const char* first = std::strcmp(format, "%s") == 0 ? va_arg(args, const char*) : "";
  va_end(args);
  logLines.emplace_back(format, first ? first : "");
  return category;
}

// Writes the lowest byte first whatever the host's byte order: 96 becomes 60 00 00 00 in hex.
void putLe32(std::string& s, uint32_t v) {
  for (int k = 0; k < 4; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

}  // namespace

void loadBlockFonts(const testsupport::ScratchDir& dir) {
  constexpr int kGlyphs = 96, kW = 4, kH = 8;
  if (!blendSplitTable) { ASSERT_TRUE(vxBuildBlendTables()); }
  for (int slot = 0; slot < kFontSlots; ++slot) {
    // Frame tiles (slot 1) white, text blue: the two tell apart.
    const std::string pixel = slot == 1 ? std::string(4, static_cast<char>(0xFF)) : std::string("\xFF\0\0\xFF", 4);
    // The file is a glyph count, a width and height for each glyph, then four bytes per pixel: 4 +
    // 96 * 8 + 96 * 32 * 4 = 13060 bytes.
    std::string file;
    putLe32(file, kGlyphs);
    for (int i = 0; i < kGlyphs; ++i) putLe32(file, kW), putLe32(file, kH);
    for (int i = 0; i < kGlyphs * kW * kH; ++i) file += pixel;
    const std::string path = dir.file("block" + std::to_string(slot) + ".chr");
    ASSERT_TRUE(testsupport::writeFile(path, file));
    ASSERT_EQ(vxLoadFont(slot, path.c_str()), 0);
  }
}

uint16_t colourAt(int32_t x, int32_t y) {
  // Never black, so that black padding and grid lines stand out.
  return static_cast<uint16_t>(((x * 7 + y * 13) & 0x7FFF) | 0x0421);
}

void setBriefingPicture(int32_t w, int32_t h) {
  // The old picture is dropped before its pointer is overwritten. The new array is released
  // through the same call, by the next picture or by TearDown.
  vxFreeBriefingMaps();
  briefingPicture = new uint16_t[size_t(w) * size_t(h)];
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) briefingPicture[size_t(y) * w + x] = colourAt(x, y);
  briefingWidth = w, briefingHeight = h;
}

void MapFixture::SetUp() {
  ASSERT_TRUE(testsupport::renderCoreReady());
  InitAllocTracer(scratch.path().c_str());
  pixels.n = 640 * 480;
  // The size is in bytes, two per pixel. This has to follow the render core and allocator set-up
  // above, since the memory comes from the arena.
  pixels.p = static_cast<uint16_t*>(plat::arenaCalloc(pixels.n * 2));
  target.pixels = pixels.data();
  // These lists are globals shared by the tests, so entries from an earlier test would otherwise
  // be counted again.
  texts.clear(), asked.clear(), barrages.clear(), chats.clear(), logLines.clear();
  vxSetAIEntry("_GetMsgString", reinterpret_cast<void*>(&messageText));
  vxSetAIEntry("_SendChatMsg", reinterpret_cast<void*>(&sendChat));
  vxSetAIEntry("_SendLogMessage", reinterpret_cast<void*>(&sendLog));
  testsupport::bindInProcessVectorDisplay();
  vxBarrageLauncher = [](int nation, GUNCSV* gun, AMMOCSV* a, int salvos, int shells, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1) {
    barrages.push_back({nation, gun, a, salvos, shells, x0, y0, x1, y1});
  };
  std::memset(static_cast<void*>(&_mg), 0, sizeof _mg);
  for (int i = 0; i < 2048; ++i) {
    // The angle runs backwards from a full turn, so the sine is negated against the index: entry
    // 512 is -127 and entry 1536 is 127. The cast cuts 127.5 to 127, which fits int8_t.
    const double a = 6.283185307179586 - i * 6.283185307179586 / 2048;
    _mg.SinTabB[i] = static_cast<int8_t>(std::sin(a) * 127.5);
    _mg.CosTabB[i] = static_cast<int8_t>(std::cos(a) * 127.5);
  }
  units = static_cast<TUnit*>(plat::arenaCalloc(sizeof(TUnit) * MAXUNIT));
  types = static_cast<UNITCSV*>(plat::arenaCalloc(sizeof(UNITCSV) * MAXUNIT));
  guns = static_cast<GUNCSV*>(plat::arenaCalloc(sizeof(GUNCSV) * 4));
  ammo = static_cast<AMMOCSV*>(plat::arenaCalloc(sizeof(AMMOCSV) * 8));
  _Unit = units;
  std::memset(static_cast<void*>(_Artillery), 0, sizeof _Artillery);
  std::memset(static_cast<void*>(&_ArtilleryStrikes), 0, sizeof _ArtilleryStrikes);
  std::memset(static_cast<void*>(_MissionGoal), 0, sizeof _MissionGoal);
  _Timing[TIM_MISSION_TIME] = 0;
  _GameType = GAME_SINGLE;
  vxPlayerUnit = -1;
  engineScenario = EngineScenarioState{};
  engineHost.options.artilleryDelay = 10000;
  commands = CommandState{};
  // Unit records and options are in place before the map screen, markers and cursors are reset.
  vxResetMapScreen();
  vxInitMapMarkers();
  vxInitMapCursors();
  for (int j = 0; j < kMapCursors; ++j) mapCursors[j] = MapCursor{0, -1, 0, 0, {}, 0};
}

void MapFixture::TearDown() {
  // The display draws into the arena pixels, so it is shut down before they are freed. _Unit is
  // cleared before its records go for the same reason.
  vxShutdownVectorMap();
  vxFreeBriefingMaps();
  _Unit = nullptr;
  plat::arenaFree(units);
  plat::arenaFree(types);
  plat::arenaFree(guns);
  plat::arenaFree(ammo);
  plat::arenaFree(pixels.p);
  for (const char* n : {"_GetMsgString", "_SendChatMsg", "_SendLogMessage"}) vxSetAIEntry(n, nullptr);
  testsupport::unbindInProcessVectorDisplay();
  // Puts the engine's own launcher back, so that barrages no longer land in the test's list.
  vxBarrageLauncher = vxScheduleBarrage;
  vxPlayerUnit = -1;
}

void MapFixture::placeUnit(int i, int state, int side, int kind, int32_t worldX, int32_t worldY, int platoon) {
  TUnit& u = units[i];
  u.State = static_cast<uint8_t>(state);
  u.Nation = static_cast<int8_t>(side);
  u.Platoon = static_cast<uint8_t>(platoon);
  // Unit i uses type record i, so changing the symbol of one unit leaves the others alone. i must
  // be below MAXUNIT.
  types[i].Icon = static_cast<uint8_t>(kind);
  u.Type = &types[i];
  u.PosX = worldX, u.PosY = worldY;
}

void MapFixture::openDisplay() { vxInitVectorMap(target.pitch, target.lastRow, target.pixels); }

void MapFixture::setScenario(int32_t width, int32_t height) {
  _mg.ScenarioWidth = width;
  _mg.ScenarioHeight = height;
}

}  // namespace maptest
