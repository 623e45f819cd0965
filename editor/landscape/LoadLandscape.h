// The editor's landscape in memory: height map, scan picture, four texture
// layers of one int16 per cell, the shading buffer, the .scp layer file and
// the texture brush with its road auto-link.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LandscapeCommon.h"
#include "bmp.h"

namespace land {

struct TTextureLayer {
  TracedArray<int16_t> lpTexturIndex;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t changed = 0;

  bool has(int x, int y) const { return lpTexturIndex && x >= 0 && y >= 0 && x < width && y < height; }
  int16_t& at(int x, int y) { return lpTexturIndex[static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * width]; }
  int16_t at(int x, int y) const { return lpTexturIndex[static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * width]; }
  uint64_t cells() const { return static_cast<uint64_t>(width) * height; }
};

// Fill values of a freshly sized layer.
constexpr int16_t kLayerFill[4] = {0x4000, 0, 16, 0};
constexpr int16_t kNoBaseTexture = 0x4000;
constexpr int16_t kEmptyOverlay = 16;

extern TTextureLayer Layers[4];
extern TTextureLayer& Layer0;
extern TTextureLayer& Layer1;
extern TTextureLayer& Layer2;
extern TTextureLayer& Layer3;
extern DibImage HeightMap;
extern DibImage ScanImage;
extern DibImage MapViewImage;  // the map view's off-screen picture
extern TracedArray<uint8_t> lpMapShading;
// Shading ramps: [level * 64 + channel value], already at the channel's place.
extern int16_t ShadeRampRed[16 * 64], ShadeRampGreen[16 * 64], ShadeRampBlue[16 * 64];

inline int MapWidth() { return HeightMap.valid() ? HeightMap.width : 0; }
inline int MapHeight() { return HeightMap.valid() ? HeightMap.height : 0; }
inline uint8_t& HeightAt(int x, int y) { return HeightMap.row(y)[x]; }

int AllocTextureLayer(TTextureLayer& layer, int width, int height, int16_t fill);
void GetMapSize(int& width, int& height);
void BuildShadingRamps();
void LoadHeightmap(const std::string& path);
void LoadDefaultLandscape(int screenWidth = 1024, int screenHeight = 768);
void FreeLandscape();

// .scp layer file
int SaveLayers(const std::string& path);
int LoadLayers(const std::string& path);

// Painting, in cells (drag values in map units, 16 per cell).
void PaintTextureLine(int x, int y, int x2, int y2);
void PaintTextureRect(int startX, int startY, int endX, int endY);
void PaintTextureDragLine(int startX, int startY, int endX, int endY);
void PickTextureAtCell(int x, int y);
// The cells of the last painted line, in order.
const std::vector<std::pair<int, int>>& StrokeList();
// The road piece by neighbour mask (bit 0 above, 1 right, 2 below, 3 left).
constexpr int8_t kRoadPieceByMask[16] = {-1, 5, 4, 2, 5, 5, 0, 7, 4, 3, 4, 8, 1, 6, 9, 10};

}  // namespace land

namespace land {
// Puts every part of the landscape core back to its state at program start.
void ResetLandscapeState();
}  // namespace land
