// Briefing pictures, symbol shapes, markers and cursors.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "MapTestKit.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/DataPaths.h"
#include "engine/render/ColourTables.h"
#include "ext/velcomp/velcomp.h"

using namespace maptest;

namespace {

// Writes the low byte first, as BMP headers need. The vector must already reach at + 4 bytes.
void le32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) f[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A BMP with the given rows as they are stored (bottom row first).
std::vector<uint8_t> bmp(int32_t w, int32_t h, int bits, const std::vector<uint8_t>& palette,
                         const std::vector<uint8_t>& rows) {
  // 14 bytes of file header and 40 of info header, all zero at first, so fields that are not set
  // below, such as the compression, stay 0.
  std::vector<uint8_t> f(54);
  f[0] = 'B', f[1] = 'M';
  // The pixels begin behind the palette: at 54 for a 24-bit picture without one, at 70 for four
  // colours of 4 bytes.
  le32(f, 10, static_cast<uint32_t>(54 + palette.size()));
  le32(f, 14, 40);
  le32(f, 18, static_cast<uint32_t>(w));
  le32(f, 22, static_cast<uint32_t>(h));
  f[26] = 1, f[28] = static_cast<uint8_t>(bits);
  le32(f, 46, static_cast<uint32_t>(palette.size() / 4));
  f.insert(f.end(), palette.begin(), palette.end());
  f.insert(f.end(), rows.begin(), rows.end());
  // The file size can be filled in only now that palette and rows are in place.
  le32(f, 2, static_cast<uint32_t>(f.size()));
  return f;
}

// Red goes into the low byte. Expected pixels pass through vxPackColour, so the tests do not fix a
// 16-bit layout of their own.
uint16_t rgb(int r, int g, int b) { return static_cast<uint16_t>(vxPackColour(r | g << 8 | b << 16)); }

// 3 x 2 at 24 bits: 9 bytes of pixels and 3 of padding a row.
std::vector<uint8_t> picture3x2() {
  // The padding is 0xEE rather than 0, so a decoder that took it for pixels would give wrong
  // colours instead of an unnoticed black.
  const std::vector<uint8_t> rows = {
      // stored first: the bottom row
      0, 0, 10, 0, 0, 20, 0, 0, 30, 0xEE, 0xEE, 0xEE,
      // the top row
      40, 0, 0, 50, 0, 0, 60, 0, 0, 0xEE, 0xEE, 0xEE};
  return bmp(3, 2, 24, {}, rows);
}

// 5 x 1 at 8 bits: 5 indices and 3 bytes of padding.
std::vector<uint8_t> picture5x1() {
  // Palette entries are blue, green, red and a spare byte, which makes index 1 blue, 2 green and 3
  // red. The row 3 2 1 0 3 must come out red, green, blue, black, red.
  const std::vector<uint8_t> palette = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
  return bmp(5, 1, 8, palette, {3, 2, 1, 0, 3, 0xEE, 0xEE, 0xEE});
}

class BriefingMapTest : public MapFixture {};

}  // namespace

TEST_F(BriefingMapTest, PicturesConvertBottomUpRowsThroughTheirFormat) {
  std::vector<uint16_t> p;
  int32_t w = 0, h = 0;
  std::string why;
  const auto f24 = picture3x2();
  ASSERT_EQ(f24.size(), 54u + 24u) << "two rows of 12 bytes";
  ASSERT_TRUE(vxDecodeBriefingBmp(f24.data(), f24.size(), p, w, h, why)) << why;
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(p, (std::vector<uint16_t>{rgb(0, 0, 40), rgb(0, 0, 50), rgb(0, 0, 60), rgb(10, 0, 0), rgb(20, 0, 0),
                                      rgb(30, 0, 0)}))
      << "the file's last row is row 0; bytes are blue, green, red";

  const auto f8 = picture5x1();
  ASSERT_EQ(f8.size(), 54u + 16u + 8u) << "one row of 8 bytes";
  ASSERT_TRUE(vxDecodeBriefingBmp(f8.data(), f8.size(), p, w, h, why)) << why;
  EXPECT_EQ(p, (std::vector<uint16_t>{rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), 0, rgb(255, 0, 0)}));
  // The byte removed is padding, so all five pixels are still there and yet the file must be
  // refused.
  auto cut = f8;
  cut.pop_back();
  EXPECT_FALSE(vxDecodeBriefingBmp(cut.data(), cut.size(), p, w, h, why)) << "the padding belongs to the row";
}

TEST_F(BriefingMapTest, BadHeadersAreRefusedWithAReason) {
  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&);
  };
  // Each entry spoils one thing in a good 78-byte picture. The two size cases differ: 16000 x
  // 16000 at 24 bits asks for 768 million bytes, a number that still fits 32 bits, while the sides
  // of the huge case overflow 32 bits when multiplied.
  const Case cases[] = {
      {"top-down", [](std::vector<uint8_t>& f) { le32(f, 22, static_cast<uint32_t>(-2)); }},
      {"16 bits", [](std::vector<uint8_t>& f) { f[28] = 16; }},
      {"32 bits", [](std::vector<uint8_t>& f) { f[28] = 32; }},
      {"compressed", [](std::vector<uint8_t>& f) { f[30] = 1; }},
      {"huge", [](std::vector<uint8_t>& f) { le32(f, 18, 0x40000000u), le32(f, 22, 0x40000000u); }},
      {"W x H past the file", [](std::vector<uint8_t>& f) { le32(f, 18, 16000), le32(f, 22, 16000); }},
      {"zero width", [](std::vector<uint8_t>& f) { le32(f, 18, 0); }},
      {"offset past the file", [](std::vector<uint8_t>& f) { le32(f, 10, 0xFFFFFFF0u); }},
      {"offset inside the headers", [](std::vector<uint8_t>& f) { le32(f, 10, 20); }},
      {"info header past the file", [](std::vector<uint8_t>& f) { le32(f, 14, 0x7FFFFFFF); }},
      {"not a BMP", [](std::vector<uint8_t>& f) { f[0] = 'X'; }},
      {"short", [](std::vector<uint8_t>& f) { f.resize(30); }},
  };
  for (const Case& c : cases) {
    auto f = picture3x2();
    c.spoil(f);
    // The outputs start with values no good picture would give, so the width check below shows
    // that a refusal leaves the caller's width alone.
    std::vector<uint16_t> p{7};
    int32_t w = -1, h = -1;
    std::string why;
    EXPECT_FALSE(vxDecodeBriefingBmp(f.data(), f.size(), p, w, h, why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_EQ(w, -1) << c.what;
  }
  auto f = picture5x1();
  // Two changes with different weight: the last byte is padding and harmless, while index 4 is the
  // first one past a palette of 0 to 3. The reason must name the palette, which shows that the
  // second change caused the refusal.
  f.back() = 0xEE;      // padding only: still read
  f[54 + 16] = 4;       // an index beyond the four colours
  std::vector<uint16_t> p;
  int32_t w = -1, h = -1;
  std::string why;
  EXPECT_FALSE(vxDecodeBriefingBmp(f.data(), f.size(), p, w, h, why));
  EXPECT_NE(why.find("palette"), std::string::npos);
}

TEST_F(BriefingMapTest, ShapeTablesAreWrittenAsTabled) {
  VECTORDISPLAY& b = *vectorDisplay;
  // The 0x55 pattern makes a field that vxInitMapShapes fails to write stand out from a real 0.
  std::memset(static_cast<void*>(&b), 0x55, sizeof b);
  // Segments 26 to 33 lie between shape 1, which ends at 25, and shape 2, which starts at 34. They
  // are zeroed here so the check further down can show that the tables leave this gap untouched.
  for (int e = 26; e <= 33; ++e) b.Segment[e] = {0, 0};
  vxInitMapShapes(&b);
  EXPECT_EQ(b.Shape[8].FirstPoint, 114);
  EXPECT_EQ(b.Shape[8].FirstSegment, 108);
  EXPECT_EQ(b.Shape[8].PointCount, 4);
  EXPECT_EQ(b.Shape[8].SegmentCount, 4);
  // The columns are shape, first point, first segment, point count and segment count. From shape 3
  // on, each start is the previous start plus its count: 38 + 20 = 58 for points, 40 + 20 = 60 for
  // segments. Shape 8 carries on at 114 and 108.
  const int16_t expected[][5] = {{0, 0, 0, 14, 14}, {1, 14, 14, 12, 12}, {2, 26, 34, 8, 6}, {3, 38, 40, 20, 20},
                                 {4, 58, 60, 12, 9}, {5, 70, 69, 8, 7},  {6, 78, 76, 16, 13}, {7, 94, 89, 20, 19}};
  for (const auto& e : expected) {
    const VDSHAPE& s = b.Shape[e[0]];
    EXPECT_EQ((std::vector<int16_t>{s.FirstPoint, s.FirstSegment, s.PointCount, s.SegmentCount}),
              (std::vector<int16_t>{e[1], e[2], e[3], e[4]}))
        << "shape " << e[0];
  }
  // Segments hold absolute point numbers.
  EXPECT_EQ(b.Segment[14].A, 14);
  EXPECT_EQ(b.Segment[14].B, 15);
  EXPECT_EQ(b.Segment[25].B, 14) << "shape 1 closes on its own first point";
  EXPECT_EQ(b.Segment[61].B, 58 + 11) << "shape 4's 1-11";
  // Shape 8's fourth segment, 108 + 3, runs from its last point, 117, back to its first.
  EXPECT_EQ(b.Segment[111].A, 117);
  EXPECT_EQ(b.Segment[111].B, 114);
  for (int e = 26; e <= 33; ++e) EXPECT_EQ(b.Segment[e].A | b.Segment[e].B, 0) << "segment " << e;
  EXPECT_EQ(b.Point[114].X, -2560);
  EXPECT_EQ(b.Point[116].Y, 2560);
  EXPECT_EQ(b.Point[7].Y, -2560) << "the gun's muzzle";
}

TEST_F(BriefingMapTest, TheBriefingPictureLoadsByTheScenarioName) {
  // Folder 33 is pointed at the scratch directory for this test and given back at the end.
  zipSetDataFolder(33, (scratch.path().string() + "/").c_str());
  ASSERT_TRUE(testsupport::writeBytes(scratch.path() / "Brief.bmp", picture3x2()));
  std::strcpy(_mg.BriefMapFile, "Brief");
  testsupport::EngineLogRecord log;
  vxLoadBriefingMap();
  ASSERT_NE(briefingPicture, nullptr) << "a name without a dot gets .bmp";
  EXPECT_EQ(briefingWidth, 3);
  EXPECT_EQ(briefingPicture[0], rgb(0, 0, 40));

  std::strcpy(_mg.BriefMapFile, "Brief.bmp");
  vxLoadBriefingMap();
  EXPECT_NE(briefingPicture, nullptr) << "a name with a dot is used as it stands";

  // A backslash, a slash and a leading pair of dots are each refused. A picture was loaded just
  // before, so the null pointer also shows that a refusal drops the old one.
  for (const char* bad : {"..\\x%s%n.bmp", "sub/Brief.bmp", "..Brief"}) {
    std::strcpy(_mg.BriefMapFile, bad);
    vxLoadBriefingMap();
    EXPECT_EQ(briefingPicture, nullptr) << bad;
  }
  EXPECT_EQ(log.count("Error vxLoadBriefingMap", "briefing map name refused: ..\\x%s%n.bmp"), 1)
      << "the name is logged as data";
  std::strcpy(_mg.BriefMapFile, "Missing");
  vxLoadBriefingMap();
  EXPECT_EQ(log.count("Error vxLoadBriefingMap", "Missing.bmp"), 1);
  zipSetDataFolder(33, nullptr);
}

TEST_F(BriefingMapTest, ACurrentPictureOfAnotherSizeIsNotUsed) {
  setBriefingPicture(3, 2);
  const char* old = std::getenv("BRANNOCH_REGISTRY");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("BRANNOCH_REGISTRY", scratch.file("registry.ini").c_str(), 1);
  ASSERT_TRUE(plat::registryWrite(plat::kInstallKey, "Target", scratch.path().c_str()));
  ASSERT_TRUE(plat::registryWrite(plat::kInstallKey, "Source", scratch.path().c_str()));
  // Paths found earlier are dropped, so that the load below looks in the scratch folder named by
  // the new registry.
  vxFreePaths();
  const std::filesystem::path file = scratch.path() / "DATA" / "current_briefingmap.bmp";
  // 5 x 1 against the briefing picture's 3 x 2: a well-formed file, refused for its size alone.
  ASSERT_TRUE(testsupport::writeBytes(file, picture5x1()));
  testsupport::EngineLogRecord log;
  vxLoadCurrentBriefingMap();
  EXPECT_EQ(currentBriefingPicture, nullptr);
  EXPECT_EQ(log.count("Error vxLoadCurrentBriefingMap"), 1);
  ASSERT_TRUE(testsupport::writeBytes(file, picture3x2()));
  vxLoadCurrentBriefingMap();
  ASSERT_NE(currentBriefingPicture, nullptr);
  // Index 5 is the last pixel of the lower row, which the file stores first.
  EXPECT_EQ(currentBriefingPicture[5], rgb(30, 0, 0));
  std::filesystem::remove(file);
  vxLoadCurrentBriefingMap();
  EXPECT_EQ(currentBriefingPicture, nullptr) << "a missing file is silent";
  // Still one: neither the good load nor the missing file has added an error.
  EXPECT_EQ(log.count("Error vxLoadCurrentBriefingMap"), 1);
  vxFreePaths();
  if (old) ::setenv("BRANNOCH_REGISTRY", saved.c_str(), 1);
  else ::unsetenv("BRANNOCH_REGISTRY");
}

TEST_F(BriefingMapTest, MarkersFollowTheUnitRecords) {
  openDisplay();
  auto* vd = vectorDisplay;
  const int freeAtStart = vd->FreeCount;
  placeUnit(0, 1, 0, 0, 0x100000, 0x200000, 3);   // hull and turret
  placeUnit(1, 3, 1, 10, 0x300000, 0x300000, 4);  // five squares, destroyed
  // Kind 40 falls back to kind 0, which has a second object, so this unit takes two display
  // objects.
  placeUnit(2, 1, 1, 40, 0, 0, 4);                // a kind the table lacks
  placeUnit(3, 8, 1, 1, 0, 0, 4);                 // waiting to respawn: no marker
  units[0].Heading = 0x4000;
  units[0].TurretAngle = 0x1000;
  vxPlayerUnit = 0;
  vxMapUnitSummary();
  EXPECT_EQ(vxMarkerActive(0), 1);
  EXPECT_EQ(vxMarkerActive(1), 3);
  EXPECT_EQ(vxMarkerActive(3), 0);
  EXPECT_EQ(mapMarkers[0].isPlayer, 1);
  EXPECT_EQ(mapMarkers[0].worldX, 0x100000);
  EXPECT_EQ(mapMarkers[0].hullAngle, 0x4000);
  EXPECT_EQ(mapMarkers[0].turretAngle, 0x1000);
  EXPECT_NE(mapMarkers[0].secondObject, -1);
  EXPECT_EQ(mapMarkers[1].secondObject, -1);
  EXPECT_EQ(mapMarkers[2].kind, 0) << "an unknown symbol kind draws as kind 0";
  EXPECT_NE(mapMarkers[2].secondObject, -1);
  // Two objects each for units 0 and 2, one for unit 1 and none for unit 3.
  EXPECT_EQ(vd->FreeCount, freeAtStart - 5);
  const VDOBJECT& own = vd->vdObject.get()[mapMarkers[0].firstObject];
  EXPECT_EQ(own.Colour[0], 12) << "the player's platoon";
  EXPECT_EQ(own.Shape, 1);
  EXPECT_EQ(vd->vdObject.get()[mapMarkers[1].firstObject].Colour[0], _NatColor[1][0]);

  units[1].State = 0;  // gone: its symbol goes with it
  vxMapUnitSummary();
  EXPECT_EQ(vxMarkerActive(1), 0);
  EXPECT_EQ(mapMarkers[1].firstObject, -1);
  // Unit 1 gave its single object back, so four of the five remain in use.
  EXPECT_EQ(vd->FreeCount, freeAtStart - 4);
}

TEST_F(BriefingMapTest, CursorsArmAtTheViewAndComeBackWithTheirTimes) {
  // 1280 scenario units over 256 picture pixels make 5 units a pixel, which keeps the sums below
  // whole.
  setBriefingPicture(256, 256);
  setScenario(1280, 1280);
  openDisplay();
  vxPlayerUnit = 0;
  placeUnit(0, 1, 0, 1, 0, 0);
  _Timing[TIM_MISSION_TIME] = 5000;
  mapScreen.mapViewX = 10, mapScreen.mapViewY = 20, mapScreen.mapZoom = 0x10000;
  vxArmCursorAtView(2);
  const MapCursor& c = mapCursors[2];
  EXPECT_EQ(c.active, 1);
  EXPECT_NE(c.object, -1);
  // The view's left edge gives 50 units and the 122 pixels to the window's centre 610, so the
  // cursor stands at unit 660. The factor 6554 is a tenth of 65536, rounded: ten scenario units
  // make one world unit in 16.16.
  EXPECT_EQ(c.worldX, (1280 * 10 / 256 + 122 * 1280 / 256) * 6554);
  EXPECT_EQ(c.worldY, (1280 * 20 / 256 + 150 * 1280 / 256) * 6554);
  EXPECT_EQ(c.time, 15000u);

  mapScreen.mapViewX = 2000;  // beyond the scenario: clamped to its last unit
  vxArmCursorAtView(3);
  // 2000 pixels are already 10000 units, far past 1279.
  EXPECT_EQ(mapCursors[3].worldX, 1279 * 6554);

  vxShutdownVectorMap();
  EXPECT_EQ(c.object, -1);
  EXPECT_EQ(c.active, 1) << "orders live on while the map is closed";
  _Timing[TIM_MISSION_TIME] = 9000;
  openDisplay();
  EXPECT_NE(c.object, -1);
  // Opening the map at 9000 makes a new display object but does not restart the delay, which would
  // have given 19000.
  EXPECT_EQ(c.time, 15000u);
  EXPECT_EQ(c.worldX, (1280 * 10 / 256 + 122 * 1280 / 256) * 6554);
  // This cursor was not armed, so reopening gives it no object.
  EXPECT_EQ(mapCursors[0].object, -1);
}
