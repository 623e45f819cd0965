// The final landscape data writer. Layout of the .dat file (little-endian):
//   0 tag 0x1000, 4 head size 16, 8 W, 12 H, 16 the W x H tiles
//   then tag 0x1001, 12, NB, NB blocks (8); tag 0x1002, 12, NM, NM fine heights (16);
//   tag 0x1003, 12, NT, NT block textures (128); tag 0x1004, 16, NO, NOT,
//   NO names (18), NOT placed objects (16).
// The bitmap: 8 bits, 16 texels wide, 16 rows per tile, tiles top row first.
#include "ScapeWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
template <class T>
void putRaw(std::vector<uint8_t>& out, const std::vector<T>& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(v.data());
  out.insert(out.end(), p, p + v.size() * sizeof(T));
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace

std::vector<uint8_t> writeScapeDat(const ScapeInput& in) {
  std::vector<uint8_t> out;
  put32(out, 0x1000);
  put32(out, 16);
  put32(out, static_cast<uint32_t>(in.width));
  put32(out, static_cast<uint32_t>(in.height));
  putRaw(out, in.tiles);
  const struct {
    uint32_t tag;
    size_t count;
  } counted[] = {{0x1001, in.blocks.size()}, {0x1002, in.heights.size()}, {0x1003, in.textures.size()}};
  for (int s = 0; s < 3; ++s) {
    put32(out, counted[s].tag);
    put32(out, 12);
    put32(out, static_cast<uint32_t>(counted[s].count));
    if (s == 0) putRaw(out, in.blocks);
    if (s == 1) putRaw(out, in.heights);
    if (s == 2) putRaw(out, in.textures);
  }
  put32(out, 0x1004);
  put32(out, 16);
  put32(out, static_cast<uint32_t>(in.names.size()));
  put32(out, static_cast<uint32_t>(in.objects.size()));
  putRaw(out, in.names);
  putRaw(out, in.objects);
  return out;
}

std::vector<uint8_t> writeScapeBmp(const ScapeInput& in) {
  const uint32_t u = static_cast<uint32_t>(in.texelTiles.size());
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, 1078 + 256 * u);
  put16(out, 0);
  put16(out, 0);
  put32(out, 1078);
  put32(out, 40);
  put32(out, 16);
  put32(out, 16 * u);
  put16(out, 1);
  put16(out, 8);
  put32(out, 0);
  put32(out, 256 * u);
  put32(out, 0);
  put32(out, 0);
  put32(out, 256);
  put32(out, 256);
  for (uint32_t c : in.palette) {
    out.push_back(static_cast<uint8_t>(c));        // blue
    out.push_back(static_cast<uint8_t>(c >> 8));   // green
    out.push_back(static_cast<uint8_t>(c >> 16));  // red
    out.push_back(0);
  }
  for (const auto& tile : in.texelTiles) out.insert(out.end(), tile.begin(), tile.end());
  return out;
}

bool writeScapeFiles(const std::string& folder, const std::string& name, const ScapeInput& in) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const std::string base = folder.empty() ? lower : folder + "/" + lower;
  return writeFile(base + ".dat", writeScapeDat(in)) && writeFile(base + ".bmp", writeScapeBmp(in));
}

bool makeObjectName(ObjectNameEntry& out, const std::string& file, uint16_t index, bool used) {
  out = {};
  if (file.size() > 14) return false;  // the engine reads at most 14 characters
  std::string lower = file;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::memcpy(out.name, lower.data(), lower.size());
  out.unused = used ? 0 : 1;
  out.index = index;
  return true;
}

// ---------------------------------------------------------------- the demo landscape

namespace {

constexpr int kSide = 128;
constexpr int kRoadRow = 62;  // the main road's nodes lie at 1000 / 16
constexpr int kRoadFirst = 12, kRoadLast = 88;
constexpr int kVillageFirst = 25, kVillageLast = 50;
constexpr int kPondX = 90, kPondY = 20, kPondR = 5;
constexpr int kFieldX0 = 60, kFieldY0 = 80, kFieldX1 = 75, kFieldY1 = 95;
constexpr int kWallX = 40, kWallY = 70;
constexpr int kFenceX = 30, kFenceY = 60;

// Ground kinds of a tile: each one a texture of its own.
enum Ground { Grass, Road, Pond, Field, Dented, kGrounds };

struct GroundLook {
  int groundClass;
  uint8_t colourA, colourB;  // two palette entries of its texels
  int dent;                  // depth of the dent bits, whole units
};
constexpr GroundLook kLooks[kGrounds] = {
    {demoground::kGrass, 16, 17, 0}, {demoground::kRoad, 32, 33, 0}, {demoground::kPond, 48, 49, 0},
    {demoground::kSoftField, 64, 65, 0}, {demoground::kGrass, 18, 19, 3},
};

uint32_t paletteColour(int i) {
  // Bands of 16 entries, one ground hue each; within a band the low three
  // bits warm the colour and bit 3 cools it, so that texels differ in hue and
  // not only in brightness (which the light levels change).
  static constexpr uint32_t kBands[] = {0x202020, 0x3C7A2C, 0x7A6A50, 0x2A4C8C, 0x6E5230, 0x909090,
                                        0x8C3020, 0x406030, 0xB0A070, 0x503020};
  const uint32_t base = kBands[(i >> 4) % 10];
  const int warm = 14 * (i & 7), cool = (i & 8) ? 48 : 0;
  const int r = std::min(255, int((base >> 16) & 0xFF) + warm);
  const int g = int((base >> 8) & 0xFF);
  const int b = std::min(255, int(base & 0xFF) + cool);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

double hill(int x, int y) {
  return 12.0 + 8.0 * std::sin(x * 0.07) * std::cos(y * 0.05) + 3.0 * std::sin((x + y) * 0.11);
}

// A level stretch of ground: the rectangle keeps `level`, the hills return
// over `reach` tiles round it.
struct LevelArea {
  int x0, y0, x1, y1;
  double level;  // in tile-height steps of 8 units
  int reach;
};

double easeToHills(const LevelArea& a, int x, int y, double hills) {
  const int dx = x < a.x0 ? a.x0 - x : x > a.x1 ? x - a.x1 : 0;
  const int dy = y < a.y0 ? a.y0 - y : y > a.y1 ? y - a.y1 : 0;
  const double t = std::clamp((std::max(dx, dy) - 1) / double(a.reach), 0.0, 1.0);
  return a.level + (hills - a.level) * t * t * (3.0 - 2.0 * t);
}

// The main road runs level (any climb at road speed costs more than the
// engine gives near the top speed), and so do the village, the wall and the
// fence: a house or a two-unit wall on a slope sinks into its uphill side.
constexpr LevelArea kLevelAreas[] = {
    {kRoadFirst, kRoadRow, kRoadLast, kRoadRow + 1, 12.0, 6},
    {kVillageFirst, kVillageFirst, kVillageLast, kVillageLast, 12.0, 4},
    {kWallX, kWallY, kWallX + 1, kWallY, 8.5, 3},
    {kFenceX, kFenceY, kFenceX, kFenceY, 12.0, 1},
};

// The ground in tile-height steps of 8 units.
double groundLevel(int x, int y) {
  double z = hill(x, y);
  for (const LevelArea& a : kLevelAreas) z = easeToHills(a, x, y, z);
  return z;
}

Ground groundAt(int x, int y) {
  if ((y == kRoadRow || y == kRoadRow + 1) && x >= kRoadFirst && x <= kRoadLast) return Road;
  if ((x - kPondX) * (x - kPondX) + (y - kPondY) * (y - kPondY) <= kPondR * kPondR) return Pond;
  if (x >= kFieldX0 && x <= kFieldX1 && y >= kFieldY0 && y <= kFieldY1) return Field;
  if ((x * 7 + y * 13) % 53 == 0) return Dented;
  return Grass;
}

}  // namespace

std::vector<std::string> demoScapeModels() {
  return {"house.vxf", "tree.vxf", "wawall.vxf", "wbwall.vxf", "wcwall.vxf", "wdwall.vxf", "fafence.vxf"};
}

ScapeInput makeDemoScape() {
  ScapeInput in;
  in.width = in.height = kSide;
  for (int i = 0; i < 256; ++i) in.palette[size_t(i)] = paletteColour(i);

  // Texel tiles: per ground kind one tile for each detail level (full, half,
  // quarter, far plane share it), with a few extra full-detail variants.
  std::vector<BlockTexture> textures;
  for (int g = 0; g < kGrounds; ++g) {
    const GroundLook& look = kLooks[g];
    BlockTexture t{};
    // Four variants of each ground: the shade runs across the columns and
    // steps half-way down the rows (the texels face one way only), with a
    // stripe of the second colour.
    for (int v = 0; v < 4; ++v) {
      std::array<uint8_t, 256> tile{};
      for (int k = 0; k < 256; ++k) {
        const int row = k >> 4, col = k & 15;
        const bool stripe = (row + 2 * col + 3 * v) % 11 == 0;
        tile[size_t(k)] = static_cast<uint8_t>((look.colourA & 0xF0) | (stripe ? 15 : (col >> 1) + 8 * (row >> 3)));
      }
      in.texelTiles.push_back(tile);
    }
    const uint32_t first = static_cast<uint32_t>(in.texelTiles.size() - 4);
    for (int k = 0; k < 16; ++k) t.full[k] = first + static_cast<uint32_t>(k % 4);
    for (int k = 0; k < 4; ++k) t.half[k] = first + static_cast<uint32_t>(k);
    t.quarter = first;
    t.farPlane = first;
    for (int k = 0; k < 16; ++k)
      t.ground[k] = static_cast<uint16_t>(look.groundClass << 12 | (look.dent && (k == 5 || k == 6) ? look.dent << 4 : 0));
    t.meanColour = static_cast<int32_t>(paletteColour(look.colourA));
    textures.push_back(t);
  }
  in.textures = textures;

  // Object names: entry i is model i.
  const auto models = demoScapeModels();
  for (size_t i = 0; i < models.size(); ++i) {
    ObjectNameEntry e;
    makeObjectName(e, models[i], static_cast<uint16_t>(i), true);
    in.names.push_back(e);
  }
  enum { House, Tree, WallA, WallB, WallC, WallD, Fence };
  // The later wall stages are used by damage only: marked as not placed.
  for (int s : {WallB, WallC, WallD}) in.names[size_t(s)].unused = 1;

  in.objects.push_back(ObjectTabEntry{});  // entry 0 is never part of a chain
  auto chain = [&](std::initializer_list<ObjectTabEntry> entries) -> uint16_t {
    const uint16_t first = static_cast<uint16_t>(in.objects.size());
    size_t k = 0;
    for (ObjectTabEntry e : entries) {
      e.next = ++k < entries.size() ? static_cast<uint16_t>(in.objects.size() + 1) : 0;
      in.objects.push_back(e);
    }
    return first;
  };
  auto placed = [](uint16_t object, uint16_t heading, uint8_t dx, uint8_t dy) {
    ObjectTabEntry e{};
    e.object = object;
    e.heading = heading;
    e.dx = dx;
    e.dy = dy;
    return e;
  };
  const uint16_t houseChain = chain({placed(House, 0, 128, 128)});
  const uint16_t twoHouses = chain({placed(House, 0x4000, 80, 80), placed(House, 0, 180, 190)});
  const uint16_t treeChain = chain({placed(Tree, 0, 64, 64), placed(Tree, 0, 190, 100), placed(Tree, 0, 120, 200)});
  const uint16_t wallChain = chain({placed(WallA, 0, 128, 128)});
  const uint16_t wallChain2 = chain({placed(WallA, 0, 128, 128)});
  const uint16_t fenceChain = chain({placed(Fence, 0x4000, 128, 128)});

  // Blocks are (texture, fine heights, chain) combinations, stored once each.
  std::vector<std::array<uint32_t, 3>> keys;
  auto blockOf = [&](uint32_t texture, uint32_t heights, uint16_t objects) -> uint16_t {
    const std::array<uint32_t, 3> key{texture, heights, objects};
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it != keys.end()) return static_cast<uint16_t>(it - keys.begin());
    keys.push_back(key);
    in.blocks.push_back(MapBlock{heights | texture << 12, objects, 0});
    return static_cast<uint16_t>(keys.size() - 1);
  };
  auto heightsOf = [&](const FineHeights& f) -> uint32_t {
    for (size_t i = 0; i < in.heights.size(); ++i)
      if (std::memcmp(&in.heights[i], &f, sizeof f) == 0) return static_cast<uint32_t>(i);
    in.heights.push_back(f);
    return static_cast<uint32_t>(in.heights.size() - 1);
  };

  in.tiles.resize(size_t(kSide) * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const Ground g = groundAt(x, y);
      // The ground in whole units; a tile keeps its base in steps of 8.0 and
      // a plane of fine heights (slopes in whole units per vertex step, and
      // the rest of its height), so that the ground runs on across tile edges
      // while the patterns repeat.
      auto ground = [&](int tx, int ty) { return 8.0 * groundLevel(tx, ty); };
      const double z = ground(x, y);
      const bool level = g == Road || g == Pond;
      const int gx = level ? 0 : std::clamp(static_cast<int>(std::lround((ground(x + 1, y) - z) / 4.0)), -6, 6);
      const int gy = level ? 0 : std::clamp(static_cast<int>(std::lround((ground(x, y + 1) - z) / 4.0)), -6, 6);
      uint16_t objects = 0;
      const bool village = x >= kVillageFirst && x <= kVillageLast && y >= kVillageFirst && y <= kVillageLast;
      // Trees only where the ground is gentle: on a slope they would stand
      // with their trunks in the uphill ground.
      const bool gentle = std::abs(gx) + std::abs(gy) <= 1;
      if (village && g == Grass && (x + 2 * y) % 5 == 0) objects = (x % 2) ? houseChain : twoHouses;
      else if (g == Grass && gentle && (x * 31 + y * 17) % 23 == 0) objects = treeChain;
      if (y == kWallY && x == kWallX) objects = wallChain;
      if (y == kWallY && x == kWallX + 1) objects = wallChain2;
      if (y == kFenceY && x == kFenceX) objects = fenceChain;
      const int total = static_cast<int>(std::lround(z));
      // Objects stand on the tile's base plus its lowest fine height if that
      // is below zero: their tiles take the base at or above the lowest
      // vertex, so that the objects stand on the lowest ground of the tile.
      const int planeLow = std::min(0, 3 * gx) + std::min(0, 3 * gy);
      int height = static_cast<int>(std::lround(z / 8.0));
      if (objects) height = static_cast<int>(std::ceil((total + planeLow) / 8.0));
      height = std::clamp(height, 0, 255);
      const int rest = level ? 0 : std::clamp(total - 8 * height, -44, 44);
      FineHeights f{};
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) f.h[4 * r + c] = static_cast<int8_t>(g == Pond ? -3 : rest + c * gx + r * gy);
      MapTile& t = in.tiles[size_t(y) * kSide + x];
      const uint32_t h = heightsOf(f);
      t.block = blockOf(static_cast<uint32_t>(g), h, objects);
      t.height = static_cast<uint8_t>(height);
      t.tint = static_cast<uint8_t>(h >> 8);
    }
  }
  return in;
}
