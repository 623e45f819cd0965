// Shared fixture of the map screen's tests: unit records in the arena, the
// AI library's real vector display, a message table the test writes, block
// fonts, a 640 x 480 target and a briefing picture of chosen colours.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ai/SarvathAI.h"
#include "engine/host/map/BriefingMap.h"
#include "engine/host/map/MapInput.h"
#include "engine/host/map/MapScreen.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace maptest {

// Texts by message id; an id that is not here reads as unknown (null).
extern std::map<int, std::string> texts;
// Every id the engine asked for, in order.
extern std::vector<int> asked;
bool wasAsked(int id);

struct Barrage {
  int nation;
  GUNCSV* gun;
  AMMOCSV* ammo;
  int salvos, shells;
  int32_t x0, y0, x1, y1;
};
extern std::vector<Barrage> barrages;
extern std::vector<std::pair<int, std::string>> chats;      // recipient, line as sent to the AI
extern std::vector<std::pair<std::string, std::string>> logLines;  // format, first text argument

// A solid 4 x 8 glyph for every character: text shows as blue blocks,
// frame tiles (font 1) as white ones.
void loadBlockFonts(const testsupport::ScratchDir& dir);

// A picture of w x h screen pixels whose pixel (x, y) is colourAt(x, y).
uint16_t colourAt(int32_t x, int32_t y);
void setBriefingPicture(int32_t w, int32_t h);

// A 640 x 480 target in the record arena, where the display's pixel slot can point.
struct ArenaPixels {
  uint16_t* p = nullptr;
  size_t n = 0;
  uint16_t* begin() const { return p; }
  uint16_t* end() const { return p + n; }
  uint16_t* data() const { return p; }
  uint16_t& operator[](size_t i) const { return p[i]; }
  operator std::vector<uint16_t>() const { return {p, p + n}; }
};

class MapFixture : public ::testing::Test {
 protected:
  testsupport::ScratchDir scratch{"maptest"};
  ArenaPixels pixels;
  MapTarget target{640, 479, nullptr};
  TUnit* units = nullptr;
  UNITCSV* types = nullptr;
  GUNCSV* guns = nullptr;
  AMMOCSV* ammo = nullptr;

  void SetUp() override;
  void TearDown() override;

  uint16_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * 640 + size_t(x)]; }
  // A unit of the given state, side and symbol kind at a world position.
  void placeUnit(int i, int state, int side, int kind, int32_t worldX, int32_t worldY, int platoon = 0);
  void openDisplay();  // the vector display over the target
  void setScenario(int32_t width, int32_t height);
};

}  // namespace maptest
