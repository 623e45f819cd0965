// Which view-array cells can be seen, per heading sector (128 per turn), by
// casting rays over three cones from the centre; kept in a cache file named
// after the array's size. Also the per-cell detail classes, the fog rings of
// the flat plan and the spiral list in which the terrain faces are made.
//
// Cache file "<data folder 0>MISC\CVL<W><H>.DAT" (each number at least two
// digits): no header; the 128 sector tables in sector order, W x H bytes
// each, row-major by logical row (1 visible, 0 not).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Landscape.h"

uint8_t* visibilityBlock = nullptr;
uint8_t* visibilityTables[kSectors] = {};
uint8_t* detailClass = nullptr;
uint8_t* fogRing = nullptr;
CellListEntry* cellList = nullptr;
int32_t cellListCount = 0;
int32_t* cellListPosition = nullptr;
int32_t headingSector = 0;

namespace {

size_t tableBytes() { return viewArray ? size_t(viewArray->width) * size_t(viewArray->height) : 0; }

void sweep(uint8_t* table, float centre, float width, int32_t cx, int32_t cy, int32_t lx, int32_t ly) {
  // The cast of a ray position to int truncates toward zero, so offsets 0 and -1 mark both
  // neighbours of a point: 2.3 gives 2 and 1, -2.3 gives -1 and -2.
  static constexpr float kOffsets[4][2] = {{0, 0}, {0, -1}, {-1, 0}, {-1, -1}};
  for (float a = centre - width; a < centre + width; a += 0.01f)
    for (const auto& o : kOffsets) vxCastVisibilityRay(table, -a, o[0], o[1], cx, cy, lx, ly);
}

}  // namespace

std::string vxVisibilityFileName() {
  if (!viewArray) return {};
  const std::string root = scapeNeighbours.dataFolder0 ? scapeNeighbours.dataFolder0() : std::string();
  char name[48];
  std::snprintf(name, sizeof name, "MISC\\CVL%02d%02d.DAT", viewArray->width, viewArray->height);
  return root + name;
}

void vxFreeVisibilityTables() {
  std::free(visibilityBlock);
  visibilityBlock = nullptr;
  // The sector tables point into visibilityBlock, so they are cleared and not freed one by one.
  std::fill(std::begin(visibilityTables), std::end(visibilityTables), nullptr);
  std::free(detailClass);
  std::free(fogRing);
  detailClass = fogRing = nullptr;
  std::free(cellList);
  std::free(cellListPosition);
  cellList = nullptr;
  cellListPosition = nullptr;
  cellListCount = 0;
}

int32_t vxReadVisibilityTables(uint8_t* block) {
  if (!scapeNeighbours.dataFolder0) return -1;
  FILE* f = std::fopen(plat::resolvePath(vxVisibilityFileName()).c_str(), "rb");
  if (!f) return -1;
  const size_t want = kSectors * tableBytes();
  // A file of any other length belongs to another build of the tables: rebuilt.
  const bool whole = std::fread(block, 1, want, f) == want && std::fgetc(f) == EOF;
  std::fclose(f);
  if (!whole) {
    // The builder writes ones and no zeros, so bytes left by a partial read would stay visible in
    // the rebuilt tables.
    std::memset(block, 0, want);
    return -1;
  }
  return 0;
}

int32_t vxWriteVisibilityTables(uint8_t* block) {
  if (!scapeNeighbours.dataFolder0) return -1;
  FILE* f = std::fopen(plat::resolvePath(vxVisibilityFileName()).c_str(), "wb");
  if (!f) return -1;
  const size_t want = kSectors * tableBytes();
  const bool ok = std::fwrite(block, 1, want, f) == want;
  // fclose runs first, so the file is closed even after a short write, and buffered data that
  // fails to go out at the close counts as an error too.
  return (std::fclose(f) == 0 && ok) ? 0 : -1;
}

void vxLoadVisibilityTables(float wide, float middle, float far) {
  const size_t bytes = tableBytes();
  std::free(visibilityBlock);
  visibilityBlock = static_cast<uint8_t*>(std::calloc(kSectors * bytes, 1));
  if (!visibilityBlock) return;
  for (int s = 0; s < kSectors; ++s) visibilityTables[s] = visibilityBlock + s * bytes;
  if (vxReadVisibilityTables(visibilityBlock) == 0) return;
  for (int s = 0; s < kSectors; ++s)
    vxBuildVisibilityTables(visibilityTables[s], s, kSectors, viewArray->width >> 1, viewArray->height >> 1, wide,
                            middle, far);
  // The result is ignored: the tables in memory are complete, and a file cut short is turned down
  // by its length at the next load.
  vxWriteVisibilityTables(visibilityBlock);
}

// The table must come in zeroed, with rows of 2 * cx + 1 bytes. That equals the array's width only
// when the width is odd: 41 gives cx 20 and rows of 41.
void vxBuildVisibilityTables(uint8_t* table, int32_t sector, int32_t sectors, int32_t cx, int32_t cy, float wide,
                             float middle, float far) {
  const float centre = 6.2831855f / float(sectors) * float(sector);
  sweep(table, centre, wide, cx, cy, 5, 5);
  sweep(table, centre, middle, cx, cy, 10, 10);
  // Half as far again as the array's half size, so that diagonal rays reach the corners: cx 20
  // gives reach 30, about 21 cells per axis at 45 degrees.
  sweep(table, centre, far, cx, cy, 3 * cx / 2, 3 * cy / 2);
  for (int32_t row = cy - 2; row <= cy + 1; ++row)
    for (int32_t column = cx - 2; column <= cx + 1; ++column)
      if (row >= 0 && column >= 0 && row <= 2 * cy && column <= 2 * cx) table[row * (2 * cx + 1) + column] = 1;
}

void vxCastVisibilityRay(uint8_t* table, float angle, float ox, float oy, int32_t cx, int32_t cy, int32_t lx,
                         int32_t ly) {
  // Steps stay well under one column so that a ray skips none: width 41 and reach 30 give 82 steps
  // of at most 0.37 columns.
  const int32_t n = 2 * (viewArray ? viewArray->width : 2 * cx + 1);
  // Angle 0 runs toward higher rows. Since sweep passes the negated heading, sector 32 of 128, a
  // quarter turn, looks toward lower columns.
  const float stepX = float(lx) * std::sin(angle) / float(n);
  const float stepY = float(ly) * std::cos(angle) / float(n);
  for (int32_t i = 0; i <= n; ++i) {
    const int32_t column = std::clamp(cx + int32_t(ox + float(i) * stepX + 0.5f), 0, 2 * cx);
    const int32_t row = std::clamp(cy + int32_t(oy + float(i) * stepY + 0.5f), 0, 2 * cy);
    table[row * (2 * cx + 1) + column] = 1;
  }
}

void vxBuildCellRings(uint8_t* detail, uint8_t* ring, int32_t width, int32_t height) {
  const int32_t a = width / 8;
  // Squared distances, capped at 5 and 10 cells: width 24 gives 9 and 36, width 40 or more gives
  // 25 and 100.
  const int32_t near = std::min(a * a, 25), mid = std::min((width / 4) * (width / 4), 100);
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t column = 0; column < width; ++column) {
      const int32_t k = column - width / 2, i = row - height / 2;
      const int32_t d2 = k * k + i * i;
      const int32_t at = row * width + column;
      detail[at] = d2 < near ? 1 : (d2 < mid ? 2 : 3);
      if (1 - a < k && k < a && -a < i && i < a) {
        ring[at] = 0;
        continue;
      }
      // The inner block spans columns 2 - a to a - 1, so columns on the left count as 1 - k to
      // match: with a = 5, both k = 5 and k = -4 give m = 5 and ring 1.
      const int32_t m = std::abs(k) < std::abs(i) ? std::abs(i) : (k > 1 - a ? k : 1 - k);
      ring[at] = uint8_t(std::clamp(m - a + 1, 0, 31));
    }
  }
  for (int32_t row = 0; row < height; ++row) ring[row * width] = ring[row * width + width - 1] = 0;
  for (int32_t column = 0; column < width; ++column) ring[column] = ring[(height - 1) * width + column] = 0;
}

void vxAllocCellLists() {
  std::free(cellList);
  std::free(cellListPosition);
  cellList = nullptr;
  cellListPosition = nullptr;
  cellListCount = 0;
  if (!viewArray) return;
  const int32_t W = viewArray->width, H = viewArray->height;
  cellList = static_cast<CellListEntry*>(std::calloc(size_t(W) * H + 1, sizeof(CellListEntry)));
  cellListPosition = static_cast<int32_t*>(std::calloc(size_t(W) * H, sizeof(int32_t)));
  if (!cellList || !cellListPosition) return;
  auto add = [&](int32_t row, int32_t column, int32_t side) {
    // Up to W * H + 1 entries pass this test, which is why the list is allocated one longer than
    // the array.
    if (row < 0 || column < 0 || row >= H || column >= W || cellListCount > W * H) return;
    cellList[cellListCount++] = {row * W + column, side};
  };
  // Each pass walks one ring from its first corner, and each side leaves its last corner to the
  // next side, so no cell comes twice. A 5 x 5 array gives 16, then 8 cells; the centre has no
  // sides and is added after the loop.
  for (int32_t k = 0; k < viewRadiusX; ++k) {
    const int32_t j = W - 1 - k, i = H - 1 - k;
    for (int32_t c = k; c <= j - 1; ++c) add(k, c, 0);
    for (int32_t r = k; r <= i - 1; ++r) add(r, j, 1);
    for (int32_t c = j; c >= k + 1; --c) add(i, c, 2);
    for (int32_t r = i; r >= k + 1; --r) add(r, k, 3);
  }
  add(viewRadiusX, viewRadiusX, 0);
  for (int32_t n = 0; n < cellListCount; ++n) cellListPosition[cellList[n].cell] = n;
}
