/*
 * Builds the ground of the map from slope and height, and keeps it linkable. GenerateBaseTextures
 * writes texture numbers into Layer0; CalcCombinations then repairs the vertices in Layer0 where
 * four different bases meet and looks up Layer1 from the result, so it has to run again after the
 * base textures change. GotoNextIllegalCombination searches for the zeros that leaves in Layer1.
 * Shading and the levelling of areas work on the height map and don't depend on these steps. The
 * generator, the window's edit methods and the settings file share g_mapGen.
 */
#include "Generator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "LoadLandscape.h"
#include "TexturSelektor.h"
#include "editor/document/ScenarioDocument.h"
#include "platform/Platform.h"

namespace land {

MapGenSettings g_mapGen = {};
bool MapGenSettingsChanged = false;
int g_illegalSearchPosition = 0;

namespace {

constexpr const char* kSource = "Generator.cpp";
constexpr int kMaxIllegalVertices = 1000;
constexpr int kVertexWeight[3][3] = {{3, 5, 3}, {5, 9, 5}, {3, 5, 3}};

struct Candidate {
  int d[4];
  int cost;
};

// Gives the low four bits of the cell, or 0 outside the layer, so callers can treat both as a
// missing base.
int BaseAt(int x, int y) { return Layer0.has(x, y) ? Layer0.at(x, y) & 0xF : 0; }

// Corner cells of a vertex, clockwise from top-left.
constexpr int kCornerDx[4] = {0, 1, 1, 0};
constexpr int kCornerDy[4] = {0, 0, 1, 1};

}  // namespace

// Returns whole degrees. CellSlope passes a negative run b, which puts level ground at 0: d = 0, b
// = -8 gives acos(-1) = 180, then 180 - 180. A d of 8 comes out near 45, a d of -8 near 315.
int SlopeAngle(int d, int b) {
  float c = std::sqrt(static_cast<float>(d * d + b * b));
  float e = c == 0 ? 0.0f : static_cast<float>(std::acos(static_cast<double>(b) / c) * 180.0 * (1.0 / M_PI));
  float r = d >= 0 ? static_cast<float>(180 - e) : static_cast<float>(180 + e);
  return static_cast<int>(r);
}

int CellSlope(int x, int y) {
  int h[4] = {HeightAt(x, y), HeightAt(x + 1, y), HeightAt(x, y + 1), HeightAt(x + 1, y + 1)};
  int best = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      // Corners 0 and 3, and 1 and 2, lie across the cell, so their run is 11, about 8 times the
      // square root of 2.
      bool diagonal = (i == 0 && j == 3) || (i == 1 && j == 2);
      int a = SlopeAngle(h[i] - h[j], diagonal ? -11 : -8);
      // Folds falls onto rises, so 315 counts as 45 and corner order doesn't matter.
      if (a > 180) a = 360 - a;
      best = std::max(best, a);
    }
  return best;
}

// Smooths the cell slopes with the 5 x 5 filter and picks a slot for each cell. The two outermost
// rows and columns are not textured, because the filter reaches two cells out; their slope counts
// as 0 for the cells beside them.
int GenerateBaseTextures() {
  int w = MapWidth(), h = MapHeight();
  if (w < 5 || h < 5 || !Layer0.has(w - 1, h - 1)) return 0;
  MapGenSettings& s = g_mapGen;
  s.Threshold[0] = 0;
  int heightLimit = static_cast<int>(s.HeightLimit * 0.8);
  TracedArray<int32_t> arcs;
  if (!arcs.allocate(static_cast<uint64_t>(w) * h, kSource, "Arcs", "int")) return 0;
  std::memset(arcs.data(), 0, arcs.size() * sizeof(int32_t));
  for (int y = 2; y <= h - 3; ++y)
    for (int x = 2; x <= w - 3; ++x) arcs[static_cast<uint64_t>(y) * w + x] = CellSlope(x, y);
  int64_t weightSum = 0;
  for (int v : s.Filter) weightSum += v;
  if (weightSum == 0) {
    ShowBox("Enter Filter Values", "");
    return 0;
  }
  for (int y = 2; y <= h - 3; ++y)
    for (int x = 2; x <= w - 3; ++x) {
      int64_t sum = 0;
      for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r)
          sum += static_cast<int64_t>(arcs[static_cast<uint64_t>(y + r - 2) * w + x + c - 2]) * s.Filter[c * 5 + r];
      int a = static_cast<int>(sum / weightSum);
      // Low cells use thresholds 1 to 3, high cells 4 to 6. A slope that no threshold exceeds
      // takes the group's last slot, 6 * 4 - 7 = 17 or 6 * 7 - 7 = 35.
      int b = HeightAt(x, y) < heightLimit ? 1 : 4;
      int k = b + 3;
      for (int i = b; i <= b + 2; ++i)
        if (s.Threshold[i] > a) {
          k = i;
          break;
        }
      int slot;
      if (k == b + 3) {
        slot = 6 * k - 7;
      } else {
        // Each band spreads over six slots: in a low cell with thresholds 10 and 20, slope 15
        // gives k = 2 and part 3, so slot 3 + 6 = 9. The first band of a group starts at 0, since
        // the threshold before it isn't part of that group.
        int lo = k > b ? s.Threshold[k - 1] : 0, hi = s.Threshold[k];
        float part = hi != lo ? static_cast<float>(a - lo) / static_cast<float>(hi - lo) * 6.0f : 0.0f;
        if (!(part > -1000.0f && part < 1000.0f)) part = 0;
        slot = static_cast<int>(part) + (k - 1) * 6;
      }
      slot = std::max(0, std::min(slot, 35));
      int16_t& cell = Layer0.at(x, y);
      // Only cells without a texture, or with one that is in a slot now, are overwritten, so other
      // textures on the map survive a new run.
      bool generated = cell == kNoBaseTexture;
      for (int v : s.TextureSlot) generated = generated || cell == static_cast<int16_t>(v);
      if (generated) cell = static_cast<int16_t>(s.TextureSlot[slot] & 0xFFFF);
    }
  Layer0.changed = 1;
  return 1;
}

// True when the four cells that share this vertex all have different bases: 1, 2, 3, 4 is illegal,
// 1, 2, 1, 3 is not. A missing base makes the vertex legal here.
bool IsIllegalVertex(int x, int y) {
  int t[4];
  for (int i = 0; i < 4; ++i) {
    int cx = x + kCornerDx[i], cy = y + kCornerDy[i];
    if (!Layer0.has(cx, cy)) return false;
    t[i] = BaseAt(cx, cy);
    if (t[i] == 0) return false;
  }
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (t[i] == t[j]) return false;
  return true;
}

// The list stops growing at kMaxIllegalVertices; vertices past that have to wait for a later
// repair round.
std::vector<std::pair<int, int>> CollectIllegalVertices() {
  std::vector<std::pair<int, int>> list;
  for (int y = 3; y <= MapHeight() - 5; ++y)
    for (int x = 3; x <= MapWidth() - 5; ++x)
      if (IsIllegalVertex(x, y) && static_cast<int>(list.size()) < kMaxIllegalVertices) list.emplace_back(x, y);
  return list;
}

namespace {

// Builds all 81 sets of four steps, ordered by the number of corners changed, so index 0 changes
// nothing. The sort isn't stable, and its order among equal costs settles ties in
// RepairIllegalVertices, so another sort could give a different map.
std::vector<Candidate> SortedCandidates() {
  std::vector<Candidate> c;
  for (int a = -1; a <= 1; ++a)
    for (int b = -1; b <= 1; ++b)
      for (int cc = -1; cc <= 1; ++cc)
        for (int d = -1; d <= 1; ++d) c.push_back({{a, b, cc, d}, std::abs(a) + std::abs(b) + std::abs(cc) + std::abs(d)});
  for (int i = 0; i <= 79; ++i)
    for (int j = i; j <= 80; ++j)
      if (c[i].cost > c[j].cost) std::swap(c[i], c[j]);
  return c;
}

// Adds the weights of the illegal vertices in the 3 x 3 block. These nine are exactly the vertices
// that touch the four cells a candidate changes. An illegal centre with one illegal diagonal
// neighbour scores 9 + 3 = 12.
int VertexScore(int x, int y) {
  int score = 0;
  for (int r = -1; r <= 1; ++r)
    for (int c = -1; c <= 1; ++c)
      if (IsIllegalVertex(x + c, y + r)) score += kVertexWeight[r + 1][c + 1];
  return score;
}

// Starts from the saved values, not the current cells, so that trials don't add up. The lower
// clamp keeps a base from becoming 0, which IsIllegalVertex would take for a legal vertex.
void ApplyCandidate(int x, int y, const int before[4], const Candidate& c) {
  for (int i = 0; i < 4; ++i)
    Layer0.at(x + kCornerDx[i], y + kCornerDy[i]) = static_cast<int16_t>(std::max(1, std::min(before[i] + c.d[i], 15)));
}

}  // namespace

// Visits each vertex collected at the start once, in random order, and keeps its best candidate.
// Candidate 0 leaves the cells alone, so a step never raises the local score, but vertices can
// stay illegal; CalcCombinations therefore repeats the pass.
void RepairIllegalVertices() {
  static const std::vector<Candidate> candidates = SortedCandidates();
  auto list = CollectIllegalVertices();
  std::vector<bool> listed(list.size(), true);
  size_t n = list.size(), pos = 0;
  while (n > 0) {
    int advances = (plat::rand15() & 3) + 1;
    // Steps over one to four vertices that are still listed. The inner loop ends because n > 0
    // means at least one is left.
    for (int i = 0; i < advances; ++i) do pos = (pos + 1) % list.size();
      while (!listed[pos]);
    listed[pos] = false;
    --n;
    auto [x, y] = list[pos];
    int before[4];
    for (int i = 0; i < 4; ++i) before[i] = BaseAt(x + kCornerDx[i], y + kCornerDy[i]);
    int bestScore = INT32_MAX, best = 0;
    // Runs down to index 0 and accepts equal scores, so a tie goes to the candidate that changes
    // the fewest corners.
    for (int t = 80; t >= 0; --t) {
      ApplyCandidate(x, y, before, candidates[t]);
      int score = VertexScore(x, y);
      if (score <= bestScore) {
        bestScore = score;
        best = t;
      }
    }
    ApplyCandidate(x, y, before, candidates[best]);
  }
}

int CalcCombinations() {
  Layer0.changed = 1;
  Layer1.changed = 1;
  int w = MapWidth(), h = MapHeight();
  if (!Layer0.has(w - 1, h - 1) || !Layer1.has(w - 1, h - 1)) return 0;
  for (int round = 0; round < kRepairRounds && !CollectIllegalVertices().empty(); ++round) RepairIllegalVertices();
  size_t left = CollectIllegalVertices().size();
  if (left) Report("CalcCombinations", "%zu illegal vertices remain after %d repair rounds", left, kRepairRounds);
  const auto& table = g_texSet.CombinationTable;
  int illegal = 0;
  for (int y = 3; y <= h - 5; ++y)
    for (int x = 3; x <= w - 5; ++x) {
      int tl = BaseAt(x, y), tr = BaseAt(x + 1, y), br = BaseAt(x + 1, y + 1), bl = BaseAt(x, y + 1);
      int32_t v = -1;
      // The keys less one are the digits of a base-16 number, top-left first: 1, 2, 3, 4 give 0 +
      // 256 + 32 + 3 = 291.
      if (tl && tr && br && bl) v = table[(tl - 1) * 4096 + (tr - 1) * 256 + (br - 1) * 16 + (bl - 1)];
      int16_t& cell = Layer1.at(x, y);
      if (v == -1) {
        cell = 0;
        ++illegal;
      } else if (v >= 0) {
        cell = static_cast<int16_t>(v);
      } else {
        // Other negative entries hold the last of three consecutive numbers in their low 16 bits:
        // 12 gives 10, 11 or 12 at random, or 10 with variations off.
        int low = v & 0xFFFF;
        cell = static_cast<int16_t>(g_controls.enableVariations ? low - plat::rand15() % 3 : low - 2);
      }
    }
  if (illegal) {
    ShowBox(Format("%d Illegal Combinations", illegal), "");
    g_controls.btIllegalCombEnabled = true;
    g_illegalSearchPosition = 0;
  } else {
    g_controls.btIllegalCombEnabled = false;
  }
  return illegal;
}

// Starts after the last hit and wraps round, testing that hit last, so a lone illegal cell is
// found again. Without a hit the view and the position stay as they are.
void GotoNextIllegalCombination() {
  int w = MapWidth(), h = MapHeight();
  uint64_t cells = Layer1.cells();
  if (cells == 0) return;
  uint64_t pos = static_cast<uint64_t>(std::max(g_illegalSearchPosition, 0)) % cells;
  for (uint64_t i = 0; i < cells; ++i) {
    pos = (pos + 1) % cells;
    int x = static_cast<int>(pos % Layer1.width), y = static_cast<int>(pos / Layer1.width);
    if (Layer1.lpTexturIndex[pos] == 0 && x >= 4 && x <= w - 5 && y >= 4 && y <= h - 5) {
      g_illegalSearchPosition = static_cast<int>(pos);
      g_controls.scrollX = x;
      g_controls.scrollY = y;
      return;
    }
  }
}

// Maps heights to shades 4 to 15. At scale 1, heights from 0 to 110 spread once over them, and 55
// gives 5 + 4 = 9. Larger scales wrap through the remainder and repeat the bands.
void CalcHeightBandShading() {
  int w = MapWidth(), h = MapHeight();
  if (!lpMapShading || lpMapShading.size() < static_cast<uint64_t>(w) * h) return;
  unsigned lo = 255, hi = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      lo = std::min<unsigned>(lo, HeightAt(x, y));
      hi = std::max<unsigned>(hi, HeightAt(x, y));
    }
  // A flat map would make the divisor hi - lo zero.
  if (lo == hi) {
    if (lo > 0) --lo;
    else ++hi;
  }
  unsigned scale = static_cast<unsigned>(std::max(g_controls.shadingScale, 0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      lpMapShading[static_cast<uint64_t>(y) * w + x] =
          static_cast<uint8_t>(((HeightAt(x, y) - lo) * scale * 11u / (hi - lo)) % 12u + 4u);
}

namespace {

// Box average along a straight line and r cells to either side. Separate src and dst keep smoothed
// cells out of later averages. With r = 1, an edge cell at 20 beside ground at 29 becomes (6 * 20
// + 3 * 29) / 9 = 23.
void SmoothEdgeBand(int x1, int y1, int x2, int y2, int r, const std::vector<uint8_t>& src, std::vector<uint8_t>& dst,
                    int w, int h) {
  bool vertical = x1 == x2;
  int side = 2 * r + 1;
  for (int j = -r; j <= r; ++j) {
    int from = vertical ? y1 : x1, to = vertical ? y2 : x2;
    for (int i = from; i <= to; ++i) {
      int cx = vertical ? x1 + j : i, cy = vertical ? i : y1 + j;
      if (cx < 0 || cy < 0 || cx >= w || cy >= h) continue;
      int sum = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          int sx = std::max(0, std::min(cx + dx, w - 1)), sy = std::max(0, std::min(cy + dy, h - 1));
          sum += src[static_cast<size_t>(sy) * w + sx];
        }
      dst[static_cast<size_t>(cy) * w + cx] = static_cast<uint8_t>(sum / (side * side));
    }
  }
}

}  // namespace

// Levels each named area with flag 0x10 to its mean height and softens the edges. Each result is
// written back before the next slot is read, so overlapping areas build on one another.
void FlattenLevelAreas() {
  int w = MapWidth(), h = MapHeight();
  if (w <= 0 || h <= 0) return;
  auto& doc = scn::ScenarioDocument;
  std::vector<uint8_t> first(static_cast<size_t>(w) * h), second(first.size());
  for (int slot = 0; slot < 127; ++slot) {
    const auto& area = doc.Areas[slot];
    if (area.Name.empty() || !(area.Flags & 0x10)) continue;
    int n0 = area.Nodes[0], n1 = area.Nodes[1];
    if (n0 < 0 || n1 < 0 || n0 >= scn::MaxNodes || n1 >= scn::MaxNodes) continue;
    int x1 = doc.Nodes[n0].X / 16, y1 = doc.Nodes[n0].Y / 16, x2 = doc.Nodes[n1].X / 16, y2 = doc.Nodes[n1].Y / 16;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, w - 1);
    y2 = std::min(y2, h - 1);
    // An area wholly off the map comes out of the clipping reversed. Skipping it also keeps count
    // above zero.
    if (x1 > x2 || y1 > y2) continue;
    for (int y = 0; y < h; ++y) std::memcpy(&first[static_cast<size_t>(y) * w], HeightMap.row(y), w);
    int64_t sum = 0, count = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x, ++count) sum += first[static_cast<size_t>(y) * w + x];
    uint8_t mean = static_cast<uint8_t>(sum / count);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) first[static_cast<size_t>(y) * w + x] = mean;
    second = first;
    SmoothEdgeBand(x1, y1, x2, y1, 1, first, second, w, h);
    SmoothEdgeBand(x2, y1, x2, y2, 1, first, second, w, h);
    SmoothEdgeBand(x1, y2, x2, y2, 1, first, second, w, h);
    SmoothEdgeBand(x1, y1, x1, y2, 1, first, second, w, h);
    for (int y = 0; y < h; ++y) std::memcpy(HeightMap.row(y), &second[static_cast<size_t>(y) * w], w);
  }
}

// .mgs: the 280-byte settings record, little-endian, no header.
int SaveMapGenSettings(const std::string& path) {
  BusyCursor(1);
  ByteWriter out;
  const MapGenSettings& s = g_mapGen;
  for (int v : s.Filter) out.i32(v);
  uint32_t factor;
  // Copies the float's bits, so the factor is stored without rounding.
  std::memcpy(&factor, &s.SlopeFactor, 4);
  out.u32(factor);
  for (int v : s.TextureSlot) out.i32(v);
  for (int v : s.Threshold) out.i32(v);
  out.i32(s.HeightLimit);
  bool ok = WriteFileReplacing(path, out.out);
  BusyCursor(0);
  if (!ok) {
    ShowBox(Format("%s cannot be written", path.c_str()), "SaveMapGenSettings");
    return 0;
  }
  g_project.mgsPath = path;
  RefreshProject();
  MapGenSettingsChanged = false;
  return 1;
}

// Zeroes the settings first, so a file that can't be read leaves them all zero; the path is
// recorded either way.
int LoadMapGenSettings(const std::string& path) {
  g_mapGen = {};
  BusyCursor(1);
  std::vector<uint8_t> file;
  // This size check covers all the reads below, so their results aren't tested.
  bool ok = ReadWholeFile(path, file, 1 << 20) && file.size() >= sizeof(MapGenSettings);
  if (ok) {
    ByteReader r(file);
    MapGenSettings& s = g_mapGen;
    for (auto& v : s.Filter) r.i32(v);
    uint32_t factor = 0;
    r.u32(factor);
    std::memcpy(&s.SlopeFactor, &factor, 4);
    for (auto& v : s.TextureSlot) r.i32(v);
    for (auto& v : s.Threshold) r.i32(v);
    r.i32(s.HeightLimit);
  } else {
    Report("LoadMapGenSettings", "%s cannot be read as map-generator settings", path.c_str());
  }
  BusyCursor(0);
  g_project.mgsPath = path;
  RefreshProject();
  return ok ? 1 : 0;
}

TMapGenForm g_mapGenForm;

void TMapGenForm::ShowSettings() {
  if (!image1.valid()) CreateDib(image1, 204, 16, 204);
  FillRect16(image1, 0, 0, 204, 204, 0);
  const DibImage& tiles = g_texSet.tex32;
  if (!tiles.valid()) return;
  for (int slot = 0; slot < 36; ++slot) {
    int v = g_mapGen.TextureSlot[slot];
    if (v < 0) continue;
    // Tiles sit 34 pixels apart with a one-pixel edge: texture 35 is copied from (96, 64), and
    // slot 8 lands at (69, 35).
    CopyRect16(tiles, (v % 16) * 32, (v / 16) * 32, 32, 32, image1, (slot % 6) * 34 + 1, (slot / 6) * 34 + 1);
  }
}

void TMapGenForm::EditFilterCell(int column, int row, const std::string& text) {
  if (column < 0 || column > 4 || row < 0 || row > 4) return;
  g_mapGen.Filter[column * 5 + row] = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  MapGenSettingsChanged = true;
}

void TMapGenForm::EditThreshold(int n, const std::string& text) {
  if (n < 1 || n > 6) return;
  g_mapGen.Threshold[n] = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  MapGenSettingsChanged = true;
}

void TMapGenForm::SetHeightLimit(int metres) {
  // At 320 the generator splits at 320 * 0.8 = 256, above any byte height, so every cell counts as
  // low.
  g_mapGen.HeightLimit = std::max(0, std::min(metres, 320));
  MapGenSettingsChanged = true;
}

void TMapGenForm::ClickTextures(int px, int py) {
  int slot = (py / 34) * 6 + px / 34;
  // A column past 5 would otherwise select a slot in the next row.
  if (px < 0 || py < 0 || px / 34 > 5 || slot < 0 || slot >= 36) return;
  g_mapGen.TextureSlot[slot] = g_palette.currentTexture;
  MapGenSettingsChanged = true;
  ShowSettings();
}

void TMapGenForm::EditSlopeFactor(const std::string& text) {
  float v = std::strtof(text.c_str(), nullptr);
  g_mapGen.SlopeFactor = v == 0 ? 0.2f : v;
  MapGenSettingsChanged = true;
}

void ResetMapGenerator() {
  g_mapGen = {};
  MapGenSettingsChanged = false;
  g_illegalSearchPosition = 0;
}

}  // namespace land
