/*
 * Draws the scenario's road paths as texture pieces in the overlay layer, can take them out again,
 * and levels the height map under roads. Painting and levelling share one walk over a path's node
 * chain, which hands each segment over as two cells. A node's piece comes from its direction mask,
 * and the cells between two nodes come from the direction of the segment. Erasing works out the
 * same values again and clears only matching cells, so it must run before nodes or road textures
 * are changed.
 */
#include "Roads.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "LoadLandscape.h"
#include "TexturSelektor.h"
#include "editor/document/ScenarioDocument.h"
#include "platform/Platform.h"

namespace land {

namespace {

struct PieceEntry {
  int mask, piece;
};
// Masks are matched whole. 17 is bits 0 and 4, north and south, and gives piece 5, the one used
// for vertical runs; 68 is east and west and gives piece 4. A mask with a single bit has no entry,
// so a node where a road just ends gets no piece of its own.
constexpr PieceEntry kRoadPieces[] = {{20, 0},  {80, 1},  {5, 2},   {65, 3},  {68, 4},  {17, 5},  {81, 6},
                                      {21, 7},  {69, 8},  {84, 9},  {85, 10}, {144, 11}, {18, 12}, {36, 13},
                                      {132, 14}, {9, 15}, {33, 16}, {66, 17}, {72, 18}, {136, 19}, {34, 23}};

// Pieces of a straight run: own cell, above, right, below, left (-1: leave).
constexpr int kRunOffsets[5][2] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
constexpr int kRunVertical[5] = {5, -1, -1, -1, -1};
// A diagonal run touches its cells only at the corners, so the four neighbours of each cell get
// pieces too; straight runs need none.
constexpr int kRunDiagonal[5] = {19, 20, 20, 21, 21};
constexpr int kRunHorizontal[5] = {4, -1, -1, -1, -1};
constexpr int kRunAntiDiagonal[5] = {23, 22, 24, 24, 22};

// Bounds the walk, so a chain whose links lead back into itself still ends.
constexpr int kMaxWalk = scn::MaxPathNodes + 1;

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

struct NodeCell {
  int x = 0, y = 0, flags = 0;
  bool ok = false;
};

// Any index out of range gives ok = false, which is how the walk notices the end of an open chain.
NodeCell CellOfPathNode(int pathNode) {
  auto& doc = scn::ScenarioDocument;
  NodeCell c;
  if (pathNode < 0 || pathNode >= scn::MaxPathNodes) return c;
  int node = doc.PathNodes[pathNode].Node;
  if (node < 0 || node >= scn::MaxNodes) return c;
  c.x = doc.Nodes[node].X / 16;
  c.y = doc.Nodes[node].Y / 16;
  c.flags = doc.Nodes[node].DrawFlags;
  c.ok = true;
  return c;
}

bool UsedRoad(int path) {
  const auto& p = scn::ScenarioDocument.Paths[path];
  return p.Name[0] != 0 && p.PathType == 1;
}

// Walks a path's segments: fn(A, B) for each, closing segment included.
template <class Fn>
void WalkSegments(int path, Fn fn) {
  auto& doc = scn::ScenarioDocument;
  int firstNode = doc.Paths[path].SENode[0];
  NodeCell a = CellOfPathNode(firstNode);
  if (!a.ok) return;
  int current = firstNode;
  for (int step = 0; step < kMaxWalk; ++step) {
    int next = doc.PathNodes[current].NPNode[0];
    // A link of -2 leads back to the first node: nodes A, B and C closed this way give the
    // segments AB, BC and CA. Any other negative link ends the walk without a closing segment.
    bool closing = next == -2;
    if (closing) next = firstNode;
    NodeCell b = CellOfPathNode(next);
    if (!b.ok) return;
    fn(a, b);
    if (closing) return;
    a = b;
    current = next;
  }
}

// Painting fills empty cells only, so where two roads meet the first one painted keeps the cell.
// Erasing leaves a cell alone if it holds another value.
void WriteRoadCell(int x, int y, int value, int mode) {
  if (!Layer2.has(x, y)) return;
  int16_t& cell = Layer2.at(x, y);
  if (mode == 0) {
    if (cell == kEmptyOverlay) cell = static_cast<int16_t>(value);
  } else if (cell == value) {
    cell = kEmptyOverlay;
  }
}

}  // namespace

unsigned char RoadPieceAt(int drawFlags) {
  for (const auto& e : kRoadPieces)
    if (e.mask == (drawFlags & 0xFF)) return static_cast<unsigned char>(e.piece);
  return 0xFF;
}

void PaintRoadPath(int path, int mode) {
  if (path < 0 || path >= scn::MaxPaths) return;
  auto& doc = scn::ScenarioDocument;
  int index = doc.Paths[path].RoadTextur;
  const auto& list = g_texSet.RoadTextureList;
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  int base = list[index];
  auto pieceValue = [base](int k) {
    // Bit 4 is always set in the result; values without it move up by 16. With a base of 144,
    // piece 5 gives 149, while piece 19 gives 163 and is moved to 179.
    int v = base + k;
    return (v & 16) ? v : v + 16;
  };
  WalkSegments(path, [&](const NodeCell& a, const NodeCell& b) {
    int sx = Sign(b.x - a.x), sy = Sign(b.y - a.y);
    int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    if (unsigned char p = RoadPieceAt(a.flags); p != 0xFF) WriteRoadCell(a.x, a.y, pieceValue(p), mode);
    // Equal signs mean the run goes down-right or up-left; opposite signs mean the other diagonal.
    const int* run = sx == 0 ? kRunVertical : sy == 0 ? kRunHorizontal : sx == sy ? kRunDiagonal : kRunAntiDiagonal;
    // Covers only the cells between the nodes: from x 3 to x 7 n is 4, so cells 4, 5 and 6 are
    // written. Both axes advance by their sign, so a segment has to be straight or exactly
    // diagonal to meet its end node.
    for (int i = 1; i <= n - 1; ++i)
      for (int k = 0; k < 5; ++k)
        if (run[k] >= 0)
          WriteRoadCell(a.x + i * sx + kRunOffsets[k][0], a.y + i * sy + kRunOffsets[k][1], pieceValue(run[k]), mode);
    if (unsigned char p = RoadPieceAt(b.flags); p != 0xFF) WriteRoadCell(b.x, b.y, pieceValue(p), mode);
  });
  Layer2.changed = 1;
}

void ShowRoadTextures(int on) {
  for (int path = 0; path < scn::MaxPaths; ++path)
    if (UsedRoad(path)) PaintRoadPath(path, on ? 0 : 1);
  RedrawMap(0);
}

void RoadWindow(int& left, int& right) {
  std::string file = g_folders.dataDir.empty() ? "AISettings.INI" : SysPath(g_folders.dataDir + "\\AISettings.INI");
  // The values are held unsigned, so a negative result would turn into a huge number and be capped
  // at 16 as well.
  uint32_t l = plat::iniGetInt("Missionsmith", "Left", 1, file.c_str());
  uint32_t r = plat::iniGetInt("Missionsmith", "Right", 2, file.c_str());
  // A window wider than a few cells would level whole valleys; keep it sane.
  left = static_cast<int>(std::min<uint32_t>(l, 16));
  right = static_cast<int>(std::min<uint32_t>(r, 16));
}

void FlattenAllRoads() {
  int w = MapWidth(), h = MapHeight();
  if (w <= 0 || h <= 0) return;
  int left, right;
  RoadWindow(left, right);
  const int side = left + right + 1;
  // Means are taken from this copy. Reading the live map would feed cells already levelled into
  // the next mean and smear heights along the road.
  std::vector<uint8_t> copy(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) std::memcpy(&copy[static_cast<size_t>(y) * w], HeightMap.row(y), w);
  // Has no bounds check of its own, so the whole window must lie on the map. With left 1 and right
  // 2, cell (10, 10) averages the 16 cells from 9 to 12 on both axes and sets them all to that
  // mean, rounded down. Windows overlap, and the later one wins.
  auto level = [&](int x, int y) {
    int sum = 0;
    for (int yy = y - left; yy <= y + right; ++yy)
      for (int xx = x - left; xx <= x + right; ++xx) sum += copy[static_cast<size_t>(yy) * w + xx];
    uint8_t mean = static_cast<uint8_t>(sum / (side * side));
    for (int yy = y - left; yy <= y + right; ++yy)
      for (int xx = x - left; xx <= x + right; ++xx) HeightAt(xx, yy) = mean;
  };
  // Path nodes may lie close to the border, so this check guards the walk below; the overlay loop
  // has the same limits in its bounds.
  auto inside = [&](int x, int y) { return x >= left && y >= left && x <= w - right - 1 && y <= h - right - 1; };
  for (int y = left; y <= h - right - 1; ++y)
    for (int x = left; x <= w - right - 1; ++x) {
      if (!Layer2.has(x, y)) continue;
      int v = Layer2.at(x, y);
      if ((v >= 145 && v <= 209) || (v >= 304 && v <= 368)) level(x, y);
    }
  for (int path = 0; path < scn::MaxPaths; ++path) {
    if (!UsedRoad(path)) continue;
    WalkSegments(path, [&](const NodeCell& a, const NodeCell& b) {
      int sx = Sign(b.x - a.x), sy = Sign(b.y - a.y);
      int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
      for (int i = 1; i <= n + 1; ++i) {
        int x = a.x + i * sx, y = a.y + i * sy;
        if (inside(x, y)) level(x, y);
      }
    });
    Layer2.changed = 1;
  }
  RedrawMap(0);
}

}  // namespace land
