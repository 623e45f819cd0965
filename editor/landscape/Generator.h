// The map generator: base textures from slope and height, the repair of
// vertices where four base textures meet, the combinations layer, the height
// shading, the flattening of "Level" areas, and the .mgs settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bmp.h"

namespace land {

struct MapGenSettings {
  int32_t Filter[25];  // column * 5 + row
  float SlopeFactor;
  int32_t TextureSlot[36];
  int32_t Threshold[7];
  int32_t HeightLimit;  // metres
};
static_assert(sizeof(MapGenSettings) == 280);
static_assert(offsetof(MapGenSettings, SlopeFactor) == 100);
static_assert(offsetof(MapGenSettings, TextureSlot) == 104);
static_assert(offsetof(MapGenSettings, Threshold) == 248);
static_assert(offsetof(MapGenSettings, HeightLimit) == 276);

extern MapGenSettings g_mapGen;
extern bool MapGenSettingsChanged;

int SlopeAngle(int d, int b);
int CellSlope(int x, int y);
// 1 when generated; 0 when the filter sums to 0.
int GenerateBaseTextures();
bool IsIllegalVertex(int x, int y);
std::vector<std::pair<int, int>> CollectIllegalVertices();
void RepairIllegalVertices();
// Returns the number of illegal combinations left.
int CalcCombinations();
void GotoNextIllegalCombination();
void CalcHeightBandShading();
void FlattenLevelAreas();
int SaveMapGenSettings(const std::string& path);
int LoadMapGenSettings(const std::string& path);
void ResetMapGenerator();

// The generator window's controls, headless: Image1 shows the 36 slots.
struct TMapGenForm {
  DibImage image1;  // 204 x 204
  void ShowSettings();
  void EditFilterCell(int column, int row, const std::string& text);
  void EditThreshold(int n, const std::string& text);  // Edit1..Edit6
  void SetHeightLimit(int metres);                      // tbHeight
  void ClickTextures(int px, int py);                   // Image1
  void EditSlopeFactor(const std::string& text);        // edFaktor
};
extern TMapGenForm g_mapGenForm;
// Rounds of the repair before CalcCombinations gives up.
constexpr int kRepairRounds = 16;
extern int g_illegalSearchPosition;

}  // namespace land
