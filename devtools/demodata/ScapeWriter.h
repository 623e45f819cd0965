// Writes the final landscape data (.dat) and its texture bitmap (.bmp), the
// two files the engine's landscape loader reads, and builds the demo landscape.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/core/LandscapeRecords.h"

struct ScapeInput {
  int32_t width = 0, height = 0;
  std::vector<MapTile> tiles;             // width x height, row-major by tile y
  std::vector<MapBlock> blocks;
  std::vector<FineHeights> heights;
  std::vector<BlockTexture> textures;     // texel-tile fields hold tile numbers
  std::vector<ObjectNameEntry> names;     // byte 15: 0 used, 1 not used
  std::vector<ObjectTabEntry> objects;    // entry 0 stays zero
  std::array<uint32_t, 256> palette{};    // 0x00RRGGBB
  std::vector<std::array<uint8_t, 256>> texelTiles;  // 16 rows of 16, top row first
};

std::vector<uint8_t> writeScapeDat(const ScapeInput& in);
std::vector<uint8_t> writeScapeBmp(const ScapeInput& in);
// Writes "<folder>/<name>.dat" and "<folder>/<name>.bmp" with the name lower-cased.
bool writeScapeFiles(const std::string& folder, const std::string& name, const ScapeInput& in);

// An object-name entry; names longer than 14 characters are refused (false).
bool makeObjectName(ObjectNameEntry& out, const std::string& file, uint16_t index, bool used);

// Ground classes of the demo landscape (bits 12-15 of a ground word).
namespace demoground {
constexpr int kGrass = 3;
constexpr int kRoad = 1;
constexpr int kPond = 8;
constexpr int kSoftField = 9;
}  // namespace demoground

// The demo landscape: 128 x 128 tiles of hills with a road (class 1) along the
// main-road row, a pond (class 8), a soft field (class 9), dents, a village of
// houses, trees, a wall over two tiles (stages A-D) and a see-through fence.
ScapeInput makeDemoScape();
// The demo's object models, by file name, in the order of their name entries.
std::vector<std::string> demoScapeModels();
