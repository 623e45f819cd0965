// A small landscape in the engine's table layouts, built in the record arena
// and shared into _mg and _vxfObject the way the engine does before InitAI.
// On the demo's 128 x 128 cells: a road along the Main Road nodes, houses in
// the Village, a wood, a ridge too steep for tanks and a pond.
#pragma once

#include <cstdint>
#include <cstring>

#include "ai/core/LandscapeRecords.h"
#include "ai/SarvathAI.h"

struct FixtureLandscape {
  static constexpr int kSize = 128;
  static constexpr int kRoadRow = 62;                 // Main Road: nodes at y 1000/16
  static constexpr int kRoadFirst = 12, kRoadLast = 87;
  static constexpr int kRoad7X = 90, kRoad7Y = 62;    // a tile with only 7 road sub-cells
  static constexpr int kHouses[4] = {27, 33, 39, 45}; // Village: houses on this grid
  static constexpr int kWoodX0 = 70, kWoodX1 = 85, kWoodY0 = 20, kWoodY1 = 35;
  static constexpr int kRidgeX = 100, kRidgeY0 = 40, kRidgeY1 = 90;
  static constexpr int kPondX0 = 10, kPondX1 = 15, kPondY0 = 100, kPondY1 = 105;
  static constexpr int kChainCapacity = 1024;
  enum Tile { kGrass, kRoad, kRoad7, kPond, kWood, kTiles };
  enum ObjectType { kNoObject, kHouse, kForest, kOddObject, kObjectTypes };

  MapTile* cells = nullptr;
  MapBlock* blocks = nullptr;
  BlockTexture* tiles = nullptr;
  ObjectTabEntry* chain = nullptr;
  ObjectNameEntry* names = nullptr;
  FineHeights* heightSets = nullptr;
  uint8_t* texels = nullptr;  // every tile's 16 x 16 texture, then its four 16 x 16 quarters
  uint32_t* palette = nullptr;
  int chainUsed = 1;          // entry 0 means "none"

  FixtureLandscape() {
    const int n = kSize * kSize;
    cells = alloc<MapTile>(n);
    blocks = alloc<MapBlock>(n);
    tiles = alloc<BlockTexture>(kTiles);
    chain = alloc<ObjectTabEntry>(kChainCapacity);
    names = alloc<ObjectNameEntry>(kObjectTypes);
    heightSets = alloc<FineHeights>(2);
    texels = alloc<uint8_t>(kTiles * 5 * 256);
    palette = alloc<uint32_t>(256);
    buildTiles();
    for (int i = 0; i < 16; ++i) heightSets[1].h[i] = static_cast<int8_t>(i % 4 - 1);
    std::strcpy(names[kHouse].name, "house");
    std::strcpy(names[kForest].name, "forest");
    std::strcpy(names[kOddObject].name, "odd");
    for (int i = 0; i < 256; ++i)
      palette[i] = static_cast<uint32_t>((i * 7) & 0xFF) | (static_cast<uint32_t>((i * 3) & 0xFF) << 8) |
                   (static_cast<uint32_t>(255 - i) << 16);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) buildCell(x, y);
  }
  ~FixtureLandscape() {
    for (void* p : {static_cast<void*>(cells), static_cast<void*>(blocks), static_cast<void*>(tiles),
                    static_cast<void*>(chain), static_cast<void*>(names), static_cast<void*>(heightSets),
                    static_cast<void*>(texels), static_cast<void*>(palette)})
      plat::arenaFree(p);
  }
  FixtureLandscape(const FixtureLandscape&) = delete;
  FixtureLandscape& operator=(const FixtureLandscape&) = delete;

  static int blockOf(int x, int y) { return y * kSize + x; }
  static bool isHouse(int x, int y) {
    bool hx = false, hy = false;
    for (int h : kHouses) hx |= x == h, hy |= y == h;
    return hx && hy;
  }
  static bool isWood(int x, int y) { return x >= kWoodX0 && x <= kWoodX1 && y >= kWoodY0 && y <= kWoodY1; }
  static bool isPond(int x, int y) { return x >= kPondX0 && x <= kPondX1 && y >= kPondY0 && y <= kPondY1; }
  static bool isRoad(int x, int y) { return y == kRoadRow && x >= kRoadFirst && x <= kRoadLast; }
  static int heightLevelAt(int x, int y) {
    if (y < kRidgeY0 || y > kRidgeY1 || x < kRidgeX) return 0;
    return x >= kRidgeX + 3 ? 30 : 10 * (x - kRidgeX + 1);
  }

  // Adds a placed object to a cell's block (the caller tells the AI with _InitBlockTab).
  void addObject(int x, int y, int type) {
    if (chainUsed >= kChainCapacity) return;
    MapBlock& b = blocks[blockOf(x, y)];
    ObjectTabEntry& o = chain[chainUsed];
    o.object = static_cast<uint16_t>(type);
    o.next = b.objects;
    b.objects = static_cast<uint16_t>(chainUsed++);
  }

  // What the engine writes before InitAI: the table addresses and counts, the
  // object types of the map and the weather percentage.
  void share(MYGLOBS& mg, VXFOBJECT* objects) const {
    mg.lpCells = reinterpret_cast<uint8_t*>(cells);
    mg.lpBlocks = reinterpret_cast<uint8_t*>(blocks);
    mg.lpTiles = reinterpret_cast<uint8_t*>(tiles);
    mg.lpObjectChain = reinterpret_cast<uint8_t*>(chain);
    mg.lpObjectNames = reinterpret_cast<char*>(names);
    mg.lpHeightSets = reinterpret_cast<int8_t*>(heightSets);
    mg.lpPalette = palette;
    mg.MapWidth = mg.MapWidthCopy = kSize;
    mg.MapHeight = mg.MapHeightCopy = kSize;
    mg.BlockCount = kSize * kSize;
    mg.MapValue3C = 2;
    mg.MapValue48 = kTiles;
    mg.MapValue54 = kObjectTypes;
    mg.MapValue58 = kChainCapacity;
    mg.WeatherPercent = 100;
    struct Type {
      int cls, attribute;
    } types[kObjectTypes] = {{0, 0}, {5, 10}, {5, 5}, {0, 2}};
    for (int i = 1; i < kObjectTypes; ++i) {
      objects[i].Height = 12;
      objects[i].Class = types[i].cls;
      objects[i].Attribute = types[i].attribute;
    }
  }

 private:
  template <class T>
  static T* alloc(int n) {
    return static_cast<T*>(plat::arenaCalloc(sizeof(T) * static_cast<size_t>(n)));
  }
  void setTile(Tile t, int road, int terrain, int cover) {
    for (int i = 0; i < 16; ++i)
      tiles[t].ground[i] = static_cast<uint16_t>(((i < road ? 1 : terrain) << 12) | (cover << 8));
    uint8_t* base = texels + t * 5 * 256;
    for (int i = 0; i < 5 * 256; ++i) base[i] = static_cast<uint8_t>(t * 40 + (i % 16) + (i / 256) * 3);
    tiles[t].quarter = plat::arenaOffset(base);
    for (int q = 0; q < 4; ++q) tiles[t].half[q] = plat::arenaOffset(base + 256 * (q + 1));
  }
  void buildTiles() {
    setTile(kGrass, 0, 3, 0);
    setTile(kRoad, 8, 3, 0);
    setTile(kRoad7, 7, 3, 0);
    setTile(kPond, 0, 0, 0);
    setTile(kWood, 0, 5, 8);
  }
  void buildCell(int x, int y) {
    const int b = blockOf(x, y);
    MapTile& c = cells[b];
    c.block = static_cast<uint16_t>(b);
    c.height = static_cast<uint8_t>(heightLevelAt(x, y));
    c.tint = static_cast<uint8_t>(((x / 32) & 3) | (((y / 32) & 3) << 2) | (((x + y) / 64 & 3) << 4));
    Tile t = kGrass;
    if (isRoad(x, y)) t = kRoad;
    if (x == kRoad7X && y == kRoad7Y) t = kRoad7;
    if (isPond(x, y)) t = kPond;
    if (isWood(x, y)) t = kWood;
    blocks[b].ref = static_cast<uint32_t>(t) << 12 | (isWood(x, y) ? 1u : 0u);
    if (isHouse(x, y)) addObject(x, y, kHouse);
    if (isWood(x, y) && (x + y) % 3 == 0) addObject(x, y, kForest);
  }
};
