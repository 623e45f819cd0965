/*
 * Searches the 64 by 64 cells around a centre for a cover position and marks the chosen cell in
 * the two top bits of its Slope map byte. FindCoverPos drops the unit's old reservation, picks a
 * cell and reserves it; FindEvadePos fills in a request that leads away from another unit and
 * leaves the picking to it. CheckReservedPositions then follows the unit's drive route: it frees a
 * cell or strongpoint the route no longer ends on and marks it reached once the unit stands there.
 */
#include "Cover.h"

#include <algorithm>

#include "ai/combat/Reactions.h"
#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/units/WayPoints.h"
#include "ai/world/BlockMaps.h"
#include "ai/world/GroundMap.h"

namespace {

constexpr int32_t kNone = 0x7FFFFFFF;

uint8_t* reservationByte(int x, int y) {
  if (!GlobalMap10.Slope || x < 0 || y < 0 || x >= GlobalMap10.Width || y >= GlobalMap10.Height) return nullptr;
  return &GlobalMap10.Slope[y * GlobalMap10.Width + x];
}

// CELL_REACHED is 0xC0 and so contains the CELL_RESERVED bit: one mask clears both and leaves the
// low six bits.
void clearReservation(TUnit* u) {
  if (uint8_t* b = reservationByte(u->ReservedCellX >> 16, u->ReservedCellY >> 16)) *b &= ~CELL_REACHED;
  u->ReservedCellX = u->ReservedCellY = 0;
}

bool holdsCell(const TUnit* u) { return u->ReservedCellX > 0xFFFF && u->ReservedCellY > 0xFFFF; }

// CellObjectCover takes a unit, so an otherwise zeroed one is placed on the cell's corner.
int coverOfCell(int x, int y) {
  TUnit probe{};
  probe.PosX = x << 16, probe.PosY = y << 16;
  return CellObjectCover(&probe);
}

// Angles wrap at 65536: 1000 against 65000 gives 1536, not 64000.
int foldedDifference(int a, int b) {
  const int d = (a - b) & 0xFFFF;
  return d > 32768 ? 65536 - d : d;
}

}  // namespace

int FindCoverPos(TCoverRequest* r) {
  TUnit* u = r->Unit;
  if (holdsCell(u)) clearReservation(u);
  const int minDist = r->MinDist / 10, maxDist = r->MaxDist / 10;
  // Lower values are better cover. Without COVER_NO_WORSE the limit is kNone, which turns no
  // covered cell away.
  const int own = (r->Flags & COVER_NO_WORSE) ? CellObjectCover(u) : kNone;
  int bestCover = 9, bestDistance = kNone, bestX = -1, bestY = -1;
  uint16_t direction = r->Direction;
  if (!(r->Flags & COVER_DIRECTION)) {
    uint32_t length = 0;
    GetAngleAndDistance(r->RefX - r->CentreX, r->RefY - r->CentreY, &direction, &length);
  }
  for (int dy = -32; dy < 32; ++dy)
    for (int dx = -32; dx < 32; ++dx) {
      const TDirection& dir = DirectionTable[(dy + 32) * 64 + dx + 32];
      if ((r->Flags & COVER_WINDOW) && (dir.Length < minDist || dir.Length > maxDist)) continue;
      if (foldedDifference(direction, dir.Angle) > r->MaxDeviation) continue;
      const int x = r->CentreX + dx, y = r->CentreY + dy;
      const uint8_t* cell = reservationByte(x, y);
      // The mask covers both bits, so reserved cells drop out too; the unit's own was released
      // above and can be chosen again.
      if (!cell || (*cell & CELL_REACHED)) continue;
      SetMapOverlayCell(&MapOverlay, 4 * x, 4 * y, 3);
      // Trace mode (the debug fire-position view) ranks cells like any other search.
      const int e = coverOfCell(x, y);
      if (e == kNone || e > own) continue;
      const int fromX = (r->Flags & COVER_FROM_CENTRE) ? r->CentreX : r->RefX;
      const int fromY = (r->Flags & COVER_FROM_CENTRE) ? r->CentreY : r->RefY;
      uint16_t angle = 0;
      uint32_t length = 0;
      GetAngleAndDistance(x - fromX, y - fromY, &angle, &length);
      const int distance = static_cast<int>(length);
      bool better;
      if (r->Flags & COVER_BETTER) {
        // With cover 3 at distance 10 as the best so far, cover 2 at 20 wins, cover 3 at 8 wins
        // and cover 4 at 1 loses.
        better = (distance < bestDistance && e <= bestCover) || e < bestCover;
        if (better) bestCover = e;
      } else {
        better = distance < bestDistance;
      }
      if (better) bestDistance = distance, bestX = x, bestY = y;
    }
  if (bestX < 0) {
    r->OutX = r->OutY = 0;
    u->ReservedCellX = u->ReservedCellY = 0;
    return 0;
  }
  r->OutX = bestX * 65536 + 0x8000;
  r->OutY = bestY * 65536 + 0x8000;
  u->ReservedCellX = r->OutX;
  u->ReservedCellY = r->OutY;
  if (uint8_t* b = reservationByte(bestX, bestY)) *b = static_cast<uint8_t>((*b & ~CELL_REACHED) | CELL_RESERVED);
  u->InFormation = 0;
  return 1;
}

int FindEvadePos(TUnit* u, const TUnit* other, int32_t* x, int32_t* y, int maxDeviation) {
  uint16_t direction = 0;
  uint32_t length = 0;
  // Dividing by 6554 scales 16.16 to about a tenth of a cell; only the angle is used, pointing
  // from other to u.
  GetAngleAndDistance((u->PosX - other->PosX) / 6554, (u->PosY - other->PosY) / 6554, &direction, &length);
  TCoverRequest r{};
  r.Unit = CurrentUnit ? CurrentUnit : u;
  r.CentreX = u->PosX >> 16, r.CentreY = u->PosY >> 16;
  r.RefX = other->PosX >> 16, r.RefY = other->PosY >> 16;
  r.MinDist = 0, r.MaxDist = 0x7FFFFFFF;
  // COVER_WINDOW, COVER_FROM_CENTRE, COVER_DIRECTION, COVER_BETTER and COVER_NO_WORSE add up to
  // 0x623; the limits set above leave the distance window wide open.
  r.Flags = 0x623;
  r.MaxDeviation = static_cast<uint16_t>(maxDeviation);
  r.Direction = direction;
  if (!FindCoverPos(&r) || r.OutX == u->PosX || r.OutY == u->PosY) return 0;
  *x = r.OutX, *y = r.OutY;
  return 1;
}

void CheckReservedPositions(TUnit* u) {
  // Without a drive waypoint the route ends where the unit stands, so a reservation elsewhere is
  // released.
  int endX = u->PosX >> 16, endY = u->PosY >> 16;
  const int last = u->LastWP[WPL_DRIVE];
  if (last != WP_NONE && _AIWayPoint && last < MAXAIWP) endX = _AIWayPoint[last].X >> 16, endY = _AIWayPoint[last].Y >> 16;
  const int ux = u->PosX >> 16, uy = u->PosY >> 16;
  if (u->ReservedStrongPoint != 255 && StrongPoint && u->ReservedStrongPoint < MAXSTRONGPOINT) {
    TStrongPoint& sp = StrongPoint[u->ReservedStrongPoint];
    const int sx = sp.X >> 16, sy = sp.Y >> 16;
    if (sx != endX || sy != endY) {
      sp.Occupied = 0;
      sp.Reached = 0;
      u->ReservedStrongPoint = 255;
    } else if (ux == sx && uy == sy) {
      sp.Reached = 1;
    }
  }
  if (holdsCell(u)) {
    const int cx = u->ReservedCellX >> 16, cy = u->ReservedCellY >> 16;
    if (cx != endX || cy != endY) {
      clearReservation(u);
    } else if (ux == cx && uy == cy) {
      if (uint8_t* b = reservationByte(cx, cy)) *b |= CELL_REACHED;
    }
  }
}
