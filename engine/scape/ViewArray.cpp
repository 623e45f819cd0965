// The view array: a ring buffer of map cells round the viewer, each with its
// vertex heights, block, texture and the actors standing on it; scrolling
// refills one row or column and moves the held actors the other way. Also the
// quad actor cache (temporary actors of single tiles) and the view buffers'
// set-up for a view-array size.
#include <algorithm>
#include <cstring>

#include "Landscape.h"

// Moves a window of map cells with the viewer and keeps scene actors in step with it. vxSetupScape
// allocates the ring, vxResetViewArray fills it for a corner tile, and vxScrollViewArray turns the
// ring's origin so that only the uncovered cells pass through vxSetViewRect. That call empties
// cells, builds actors for placed objects, then has unit actors inserted through scapeNeighbours.
// Placed-object actors are created and removed here, while unit actors are only handed to the
// unfile hook. vxSetMapQuad builds the actors of a single tile, sharing placeObject with the ring.
ViewArray* viewArray = nullptr;
Scene* scapeScene = nullptr;
int32_t viewTileX = 0, viewTileY = 0, scapeReady = 0;
int32_t viewRadiusX = 0, viewRadiusY = 0, sceneOffsetX = 0, sceneOffsetY = 0, farExtentX = 0, farExtentY = 0;
QuadActorCache quadActorCache;

namespace {

constexpr int32_t kMaxViewSide = 255;

int32_t clampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
int32_t wrap(int32_t v, int32_t n) { return ((v % n) + n) % n; }

bool ownsUnit(const ScapeActor* actor) {
  return scapeNeighbours.ownsUnitRecord && scapeNeighbours.ownsUnitRecord(actor);
}

// A unit actor has its own owner record, so it goes to the unfile hook instead of being removed
// from the scene here.
void releaseActor(ScapeActor* actor) {
  if (ownsUnit(actor)) {
    if (scapeNeighbours.unfileUnitActor) scapeNeighbours.unfileUnitActor(actor);
  } else if (scapeScene) {
    vxSceneRemoveActor(scapeScene, actor);
  }
}

// The list ends at the first null entry or at kCellActors, so a full list has no terminator and is
// logged even though its entries were all released.
void emptyCell(ViewCell& cell, const char* tag) {
  int n = 0;
  for (; n < kCellActors && cell.actors[n]; ++n) {
    releaseActor(cell.actors[n]);
    cell.actors[n] = nullptr;
  }
  if (n == kCellActors) vxAddToLog(tag, "More then 8 Actors to del!!!");
}

int32_t lowestFine(const FineHeights& f) {
  int32_t low = f.h[0];
  for (int8_t h : f.h) low = std::min<int32_t>(low, h);
  return low;
}

// Makes the actor of one placed object of the tile at logical (column, row) offsets.
ScapeActor* placeObject(const ObjectTabEntry& entry, const MapTile& tile, const FineHeights& fine,
                        int32_t columnOffset, int32_t rowOffset) {
  ModelImage* model = (*mapObjectMesh)[entry.object];
  ScapeActor* actor = scapeScene ? AddActor(scapeScene, model, "lo", 2, nullptr) : nullptr;
  if (!actor) return nullptr;
  // X falls as the column rises while Y grows with the row, 64 units a tile. With radius 10 the
  // array is 21 wide and the offset 672, so column 10 gives 1344 - 16 - 640 - 672 = 16 and row 10
  // gives 640 - 672 = -32. Entry offsets are quarter units: dx 4 lowers X by one.
  const int32_t edgeX = (64 * viewArray->width - 16 - 64 * columnOffset) - sceneOffsetX;
  const int32_t edgeY = 64 * rowOffset - sceneOffsetY;
  const Fixed x = edgeX * 0x10000 - entry.dx * 0x4000;
  const Fixed y = edgeY * 0x10000 + entry.dy * 0x4000;
  // One height step is 8 units. Only a negative fine height lowers the object: height 3 with
  // lowest fine -2 gives 22, with lowest fine 1 it stays 24.
  const Fixed z = tile.height * 0x80000 + std::min(0, lowestFine(fine)) * 0x10000;
  // Heading runs opposite to the actor's angle and at half its scale, offset by half a turn:
  // heading 0 gives 0x10000, heading 0x4000 gives 0x28000, masked to 0x8000.
  vxPlaceActor(actor, x, y, z, 0, 0, (0x30000 - 2 * int32_t(entry.heading)) & 0x1FFFF);
  return actor;
}

bool hasModel(const ObjectTabEntry& entry) {
  return mapObjectMesh && entry.object < mapObjectMesh->head.capacity && (*mapObjectMesh)[entry.object];
}

// Expects a cell already emptied: for a tile without objects no entry of the actor list is
// written, not even the null that ends it.
void fillCell(ViewCell& cell, int32_t tileX, int32_t tileY, int32_t columnOffset, int32_t rowOffset,
              int32_t& made) {
  const MapTile& tile = vxMapTile(tileX, tileY);
  MapBlock& block = (*mapBlock)[tile.block];
  const FineHeights& fine = vxFineHeightsOf(block);
  for (int k = 0; k < 16; ++k) cell.heights[k] = tile.height * 0x80000 + fine.h[k] * 0x10000;
  cell.block = &block;
  cell.texture = &vxBlockTextureOf(block);
  int n = 0;
  int32_t steps = 0;
  // Index 0 ends the chain; the step limit stops the walk if the links form a loop.
  for (uint16_t e = block.objects; e != 0 && steps < mapObjectTab->head.next; e = (*mapObjectTab)[e].next, ++steps) {
    const ObjectTabEntry& entry = (*mapObjectTab)[e];
    if (!hasModel(entry)) continue;
    if (n == kCellActors) {
      vxAddToLog("vxSetViewRect", "More then 8 Actors to insert!!!");
      break;
    }
    ScapeActor* actor = placeObject(entry, tile, fine, columnOffset, rowOffset);
    if (!actor) break;
    cell.actors[n++] = actor;
    if (n < kCellActors) cell.actors[n] = nullptr;
    ++made;
  }
}

// Length of a ring stretch from first up to, but not including, end. With n 21, first 19 and end 2
// it is 21 - 17 = 4 (19, 20, 0, 1). Equal ends mean the whole ring, which full refills rely on.
int32_t span(int32_t first, int32_t end, int32_t n) { return end > first ? end - first : n - (first - end); }

bool inMap(int32_t x, int32_t y) { return scapeMap && x >= 0 && y >= 0 && x < scapeMap->width && y < scapeMap->height; }

}  // namespace

ViewCell* vxViewCellOfTile(int32_t tileX, int32_t tileY) {
  if (!viewArray) return nullptr;
  const int32_t j = tileX - viewTileX, i = tileY - viewTileY;
  if (j < 0 || i < 0 || j >= viewArray->width || i >= viewArray->height) return nullptr;
  return &viewArray->logical(j, i);
}

// A cell counts if it or its left, upper or upper-left neighbour is marked. Row 0 and column 0
// pass at once, which keeps the reads inside the table.
bool vxCellTakesPart(const uint8_t* table, int32_t width, int32_t column, int32_t row) {
  if (row == 0 || column == 0) return true;
  const int32_t at = row * width + column;
  return table[at] || table[at - 1] || table[at - width - 1] || table[at - width];
}

// The first and end values are physical ring positions, the offsets logical distances from the
// view tile; both must describe the same cells.
int32_t vxSetViewRect(int32_t firstColumn, int32_t firstRow, int32_t endColumn, int32_t endRow, int32_t tileX,
                      int32_t tileY, int32_t columnOffset, int32_t rowOffset) {
  if (!viewArray || !scapeMap || !mapBlock) return 0;
  const int32_t W = viewArray->width, H = viewArray->height;
  const int32_t columns = span(firstColumn, endColumn, W), rows = span(firstRow, endRow, H);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c)
      emptyCell(viewArray->physical((firstColumn + c) % W, (firstRow + r) % H), "vxSetViewRect");
  int32_t made = 0;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      // Cells beyond the map edge repeat the nearest border tile: on a map 100 wide, tile 103
      // reads tile 99, while its objects are still placed at the cell's own offset.
      const int32_t tx = clampTo(tileX + columnOffset + c, 0, scapeMap->width - 1);
      const int32_t ty = clampTo(tileY + rowOffset + r, 0, scapeMap->height - 1);
      fillCell(viewArray->physical((firstColumn + c) % W, (firstRow + r) % H), tx, ty, columnOffset + c,
               rowOffset + r, made);
    }
    if (scapeNeighbours.debugText) {
      char text[32];
      std::snprintf(text, sizeof text, " OCounts : %d ", made);
      scapeNeighbours.debugText(840, 20, text);
    }
  }
  // Units come last because fillCell writes each actor list from index 0 and would overwrite them.
  if (!scapeNeighbours.insertUnitActorsInRect) return 0;
  return scapeNeighbours.insertUnitActorsInRect(tileX, tileY, tileX + columnOffset, tileY + rowOffset, columns, rows,
                                                firstColumn, firstRow);
}

void vxEmptyViewArray() {
  if (!viewArray) return;
  for (int32_t p = 0; p < viewArray->width * viewArray->height; ++p) {
    ViewCell& cell = viewArray->cells()[p];
    emptyCell(cell, "vxSetViewRect");
    cell.block = nullptr;
    cell.texture = nullptr;
  }
  scapeReady = 0;
}

void vxResetViewArray(int32_t tileX, int32_t tileY) {
  if (!viewArray) return;
  viewArray->originX = viewArray->originY = 0;
  viewTileX = tileX;
  viewTileY = tileY;
  vxSetViewRect(0, 0, 0, 0, tileX, tileY, 0, 0);
  scapeReady = 1;
}

void vxScrollViewArray(int32_t axis, int32_t n) {
  if (!viewArray || n == 0 || (axis != 0 && axis != 1)) return;
  const int32_t W = viewArray->width, H = viewArray->height;
  if ((axis == 1 && std::abs(n) >= W) || (axis == 0 && std::abs(n) >= H)) {
    // Nothing of the array survives such a jump.
    vxResetViewArray(viewTileX + (axis == 1 ? n : 0), viewTileY + (axis == 0 ? n : 0));
    return;
  }
  if (axis == 1) {
    // With W 21 and originX 19, n = 3 moves the origin to 1 and refills physical columns 19, 20
    // and 0 at logical offset 18; n = -3 moves it to 16 and refills 16 to 18 at offset 0. The row
    // extents are equal, so all rows are covered.
    const int32_t old = viewArray->originX, now = wrap(old + n, W);
    viewArray->originX = now;
    viewTileX += n;
    // Held actors shift before the refill, since new ones are already placed for the moved window
    // and must not shift again. As |n| is below 255 here, 64 * n * 0x10000 fits in 32 bits.
    vxScollViewArrayActor(64 * n * 0x10000, 0);
    if (n < 0) vxSetViewRect(now, viewArray->originY, old, viewArray->originY, viewTileX, viewTileY, 0, 0);
    else vxSetViewRect(old, viewArray->originY, now, viewArray->originY, viewTileX, viewTileY, W - n, 0);
  } else {
    const int32_t old = viewArray->originY, now = wrap(old + n, H);
    viewArray->originY = now;
    viewTileY += n;
    vxScollViewArrayActor(0, -64 * n * 0x10000);
    if (n < 0) vxSetViewRect(viewArray->originX, now, viewArray->originX, old, viewTileX, viewTileY, 0, 0);
    else vxSetViewRect(viewArray->originX, old, viewArray->originX, now, viewTileX, viewTileY, 0, H - n);
  }
}

void vxScollViewArrayActor(int32_t dx, int32_t dy) {
  if (!viewArray) return;
  for (int32_t p = 0; p < viewArray->width * viewArray->height; ++p) {
    ViewCell& cell = viewArray->cells()[p];
    int n = 0;
    for (; n < kCellActors && cell.actors[n]; ++n) vxMoveActor(cell.actors[n], dx, dy, 0);
    if (n == kCellActors) vxAddToLog("vxScollViewArrayActor", "More then 8 Actors to scroll!!!");
  }
  // In the listed views, and when no view hook is set (view 0), the cockpit actor stays put; in
  // other views it shifts with the landscape.
  if (ScapeActor* cockpit = scapeNeighbours.cockpitActor ? scapeNeighbours.cockpitActor() : nullptr) {
    static constexpr int kFixedViews[] = {0, 1, 2, 3, 4, 7, 8, 14, 15, 16, 17, 18, 19};
    const int view = scapeNeighbours.viewType ? scapeNeighbours.viewType() : 0;
    if (std::find(std::begin(kFixedViews), std::end(kFixedViews), view) == std::end(kFixedViews))
      vxMoveActor(cockpit, dx, dy, 0);
  }
  if (scapeNeighbours.shiftEmitters) scapeNeighbours.shiftEmitters(dx, dy);
  if (scapeNeighbours.shiftTargetMarker) scapeNeighbours.shiftTargetMarker(dx, dy);
}

int32_t vxScapeFindMapPos(ScapeActor* actor, int32_t* tileX, int32_t* tileY) {
  *tileX = *tileY = -1;
  if (!viewArray || !actor) return -1;
  const int32_t W = viewArray->width, H = viewArray->height;
  for (int32_t p = 0; p < W * H; ++p) {
    ViewCell& cell = viewArray->cells()[p];
    int n = 0;
    for (; n < kCellActors && cell.actors[n]; ++n) {
      if (cell.actors[n] != actor) continue;
      // Undoes the ring: with W 21 and originX 19, physical column 1 gives -18, corrected to
      // logical column 3.
      int32_t column = p % W - viewArray->originX, row = p / W - viewArray->originY;
      if (column < 0) column += W;
      if (row < 0) row += H;
      *tileX = column + viewTileX;
      *tileY = row + viewTileY;
      return *tileY;
    }
    if (n == kCellActors) vxAddToLog("vxScapeFindMapPos", "More then 8 Actors to search!!!");
  }
  return -1;
}

// Returns the tile's record index, kQuadRecords when the tile is off the map or the cache is full,
// and 0 with noCache. Without a record only the caller's list holds the actors. That list needs
// kQuadListRoom + 1 entries for the closing null.
int32_t vxSetMapQuad(int32_t tileX, int32_t tileY, ScapeActor** actors, int32_t* ordinals, int32_t* count,
                     int32_t noCache) {
  *count = 0;
  actors[0] = nullptr;
  if (!inMap(tileX, tileY) || !viewArray || !mapObjectTab) return kQuadRecords;
  QuadActorCache& cache = quadActorCache;
  QuadActorRecord* record = nullptr;
  int32_t result = 0;
  if (!noCache) {
    for (int32_t r = 0; r < cache.used; ++r) {
      QuadActorRecord& rec = cache.records[r];
      if (rec.tileX != tileX || rec.tileY != tileY) continue;
      for (int32_t k = 0; k < rec.count; ++k) actors[k] = rec.actors[k], ordinals[k] = rec.ordinals[k];
      actors[rec.count] = nullptr;
      *count = rec.count;
      return r;
    }
    if (cache.used >= kQuadRecords) {
      vxAddToLog("Error vxSetMapQuad", " freeSlot End");
      result = kQuadRecords;
    } else {
      // The record is claimed even if the tile turns out empty, so later calls find count 0
      // without walking the chain.
      result = cache.used++;
      record = &cache.records[result];
      *record = {};
      record->tileX = tileX;
      record->tileY = tileY;
    }
  }
  const MapTile& tile = vxMapTile(tileX, tileY);
  const MapBlock& block = (*mapBlock)[tile.block];
  const FineHeights& fine = vxFineHeightsOf(block);
  int32_t n = 0, ordinal = 0, steps = 0;
  for (uint16_t e = block.objects; e != 0 && steps < mapObjectTab->head.next; e = (*mapObjectTab)[e].next, ++steps) {
    const ObjectTabEntry& entry = (*mapObjectTab)[e];
    if (!hasModel(entry)) continue;
    if (n == kQuadListRoom) break;  // the record and the list hold 9
    ScapeActor* actor = placeObject(entry, tile, fine, tileX - viewTileX, tileY - viewTileY);
    if (!actor) break;
    actors[n] = actor;
    ordinals[n] = ordinal++;
    ++n;
  }
  if (n >= 7) {
    char text[64];
    std::snprintf(text, sizeof text, " ViewTempTest: Too mutch objects %d ", n);
    vxAddToLog("vxSetMapQuad", text);
  }
  if (scapeNeighbours.appendUnitActorsOnTile && n < kQuadListRoom)
    n += scapeNeighbours.appendUnitActorsOnTile(tileX, tileY, tileX - viewTileX, tileY - viewTileY, actors + n,
                                                ordinals + n, kQuadListRoom - n);
  n = std::min<int32_t>(n, kQuadListRoom);
  if (record) {
    for (int32_t k = 0; k < n; ++k) record->actors[k] = actors[k], record->ordinals[k] = ordinals[k];
    record->count = n;
  }
  actors[n] = nullptr;
  *count = n;
  return result;
}

// A list also held by a cache record must not come here: vxReleaseQuadCache would release the same
// actors again.
void vxFreeQuadActors(ScapeActor** actors, int32_t count) {
  for (int32_t k = 0; k < count; ++k)
    if (actors[k]) releaseActor(actors[k]);
}

void vxReleaseQuadCache() {
  for (int32_t r = 0; r < quadActorCache.used; ++r) {
    QuadActorRecord& rec = quadActorCache.records[r];
    for (int32_t k = 0; k < rec.count; ++k)
      if (rec.actors[k]) releaseActor(rec.actors[k]);
    rec.count = 0;
  }
  quadActorCache.used = 0;
}

// ---------------------------------------------------------------- set-up for a view-array size

int32_t vxSetupScape(int32_t radiusX, int32_t radiusY, float wide, float middle, float far) {
  // The old ring and its actors go before the radii are checked, so a refused radius leaves no
  // view array, and the scroll and fill calls then return at once.
  if (viewArray) {
    for (int32_t p = 0; p < viewArray->width * viewArray->height; ++p) {
      ViewCell& cell = viewArray->cells()[p];
      int n = 0;
      for (; n < kCellActors && cell.actors[n]; ++n) {
        if (ownsUnit(cell.actors[n])) {
          if (scapeNeighbours.unfileUnitActor) scapeNeighbours.unfileUnitActor(cell.actors[n]);
          vxAddToLog("vxSetupScape", "Wrong Actor to del!!!");
        } else if (scapeScene) {
          vxSceneRemoveActor(scapeScene, cell.actors[n]);
        }
        cell.actors[n] = nullptr;
      }
      if (n == kCellActors) vxAddToLog("vxSetupScape", "More then 8 Actors to del!!!");
    }
    plat::arenaFree(viewArray);
    viewArray = nullptr;
  }
  vxFreeVisibilityTables();
  scapeReady = 0;
  if (radiusX < 1 || radiusY < 1 || 2 * radiusX + 1 > kMaxViewSide || 2 * radiusY + 1 > kMaxViewSide) {
    vxAddToLog("Error vxSetupScape", "view radius out of range");
    return -1;
  }
  viewRadiusX = radiusX;
  viewRadiusY = radiusY;
  // Half the window's width in units, which puts the scene origin at the middle of the array:
  // radius 10 gives 672, half of 21 * 64.
  sceneOffsetX = 64 * radiusX + 32;
  sceneOffsetY = 64 * radiusY + 32;
  farExtentX = 256 * radiusX + 32;
  farExtentY = 256 * radiusY + 32;
  const int32_t W = 2 * radiusX + 1, H = 2 * radiusY + 1;
  // Zeroed memory matters: every cell starts with a null first actor and the ring origin starts at
  // 0.
  viewArray = static_cast<ViewArray*>(plat::arenaCalloc(sizeof(ViewArray) + sizeof(ViewCell) * size_t(W) * size_t(H)));
  if (!viewArray) {
    vxAddToLog("Error vxSetupScape", "out of memory");
    return -1;
  }
  viewArray->width = W;
  viewArray->height = H;
  detailClass = static_cast<uint8_t*>(std::calloc(size_t(W) * H, 1));
  fogRing = static_cast<uint8_t*>(std::calloc(size_t(W) * H, 1));
  if (detailClass && fogRing) vxBuildCellRings(detailClass, fogRing, W, H);
  vxLoadVisibilityTables(wide, middle, far);
  vxAllocCellLists();
  if (scapeNeighbours.setupTerrainBuffers) scapeNeighbours.setupTerrainBuffers(W, H);
  return 0;
}
