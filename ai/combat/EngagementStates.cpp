/*
 * Chooses the engagement state of a unit from its gun tasks and EngageFlags, and carries out two
 * manoeuvres: lining a subgroup up across the direction to its engage point, and evading to a
 * better covered cell. ChooseEngageState stores the choice in CurPlatoonState and tells whether it
 * changed. LineUpSubGroup gives the members their routes in one call, while EvadeUnitStep must be
 * called repeatedly, as it scores at most one cell per call and keeps its progress in the unit.
 */
#include "EngagementStates.h"

#include <algorithm>

#include "ai/combat/AIGunner.h"
#include "ai/combat/Spotting.h"
#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/units/WayPoints.h"
#include "ai/world/BlockMaps.h"

namespace {

constexpr int kLineUpList = 5;
constexpr int kEvadeTries = 32;
constexpr int kEvadeDone = 1000;
constexpr int kDrawsPerTry = 32;
constexpr int32_t kSlotSpacing = 0x40000;
constexpr int32_t kApproach = 0x80000;

enum State { kInfEngageOther = 3, kShotAtUnit = 7, kSearchFireLine = 15, kEngageIdle = 16, kShotWithoutFireLine = 19,
             kShotStepByStep = 26, kInfEngageTank = 27, kInfEvade = 31, kInfCloseCombat = 32, kLineUp = 44 };

bool unitCode(int32_t code) { return code < 0; }
bool pointCode(int32_t code) { return (code & 0x40000000) != 0; }

// The first matching test wins, so the order is the priority. The second gun task comes first, but
// only with flag 0x001 and a spotted unit as its target.
int chooseFor(TUnit* u) {
  const int32_t second = u->GunTask[1].Target;
  const int32_t f = u->EngageFlags;
  if (unitCode(second) && (f & 0x001) && IsTargetSpotted(u, second)) {
    u->NextGunTask = 1;
    return kShotAtUnit;
  }
  u->NextGunTask = 0;
  const int32_t t = u->GunTask[0].Target;
  // A point needs no sighting and is shot at straight away; a code that is neither unit nor point,
  // such as 0, idles.
  if (!unitCode(t)) return pointCode(t) ? kShotAtUnit : kEngageIdle;
  // The low byte is the unit index: 0x80000005 gives 5.
  const bool c = TestUnitContactBit(u, t & 0xFF) != 0;
  const bool s = IsTargetSpotted(u, t) != 0;
  if (f & 0x100) return kInfEngageTank;
  if (f & 0x800) return kInfEngageOther;
  if (f & 0x200) return kInfCloseCombat;
  if (f & 0x400) return kInfEvade;
  if ((f & 0x020) && u->Odometer > u->StepMark && s) return kShotStepByStep;
  if ((f & 0x010) && !c) return kLineUp;
  if ((f & 0x080) && s) return kShotAtUnit;
  // With flags 0x006, a contact and no sight, this gives kSearchFireLine until FireLineSearched is
  // set; after that the 0x004 test below gives kShotWithoutFireLine.
  if ((f & 0x002) && !s && c && !u->FireLineSearched) return kSearchFireLine;
  if ((f & 0x040) && !s && !u->FireLineSearched) return kSearchFireLine;
  if ((f & 0x004) && !s && u->FireLineSearched) {
    u->NoFireLineShots = 0;
    return kShotWithoutFireLine;
  }
  return kEngageIdle;
}

}  // namespace

int ChooseEngageState(TUnit* u) {
  const int before = u->CurPlatoonState;
  u->CurPlatoonState = chooseFor(u);
  return u->CurPlatoonState != before ? 1 : 0;
}

void LineUpSubGroup(TUnit* u) {
  if (!_Platoon || u->Platoon >= MAXPLATOON) return;
  const TPlatoon& p = _Platoon[u->Platoon];
  TUnit* members[8];
  int n = 0;
  for (int k = 0; k < std::min<int>(p.UnitCnt, 8); ++k) {
    TUnit& m = _Unit[p.Member[k] % MAXUNIT];
    if (m.SubGroup == u->SubGroup) members[n++] = &m;
  }
  if (n == 0) return;
  // The first member in platoon order sets the axis and the engage point for the whole subgroup.
  const TUnit& first = *members[0];
  const int32_t ex = first.EngagePointX[0], ey = first.EngagePointY[0];
  TLine line{};
  InitLine(&line, first.PosX, first.PosY, ex, ey);
  // Sorting by this distance gives members that stand next to each other across the axis
  // neighbouring slots.
  float side[8];
  for (int k = 0; k < n; ++k) side[k] = LineSideDistance(&line, members[k]->PosX, members[k]->PosY);
  // Exchange sort by the side distance; equal distances keep the list order.
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b)
      if (side[b] < side[a]) std::swap(side[a], side[b]), std::swap(members[a], members[b]);
  TVector d{static_cast<float>(ex - first.PosX), static_cast<float>(ey - first.PosY)};
  NormalizeVector(&d);
  TVector perp{};
  PerpVector(&d, &perp);
  NormalizeVector(&perp);
  for (int k = 0; k < n; ++k) {
    TUnit& m = *members[k];
    FreeUnitWayPointList(&m, kLineUpList);
    if (m.FirstWP[kLineUpList] != WP_NONE) continue;
    m.LineUpReset = 1;
    // Slots are 4 cells apart: four members get -8, -4, 0 and 4 cells, three get -4, 0 and 4.
    const float offset = static_cast<float>((k - n / 2) * kSlotSpacing);
    const int32_t sx = ex + static_cast<int32_t>(offset * perp.X), sy = ey + static_cast<int32_t>(offset * perp.Y);
    // The member's foot on the line through the slot along d, a little forward.
    const float along = (m.PosX - sx) * d.X + (m.PosY - sy) * d.Y;
    const int32_t ax = sx + static_cast<int32_t>(along * d.X + kApproach * d.X);
    const int32_t ay = sy + static_cast<int32_t>(along * d.Y + kApproach * d.Y);
    // The approach point comes first: a member 30 cells behind its slot heads for a point 22 cells
    // short of it, already in its lane, then for the slot.
    AddWayPointToUnit(&m, ax, ay, kLineUpList, 32);
    AddWayPointToUnit(&m, sx, sy, kLineUpList, 32);
    m.LineUpDone = 1;
    m.LinedUpX = ex, m.LinedUpY = ey;
  }
  u->StateEntered = 0;
}

int EvadeCellScore(TUnit* u, int cellX, int cellY) {
  const int self = UnitIndex(u);
  const int32_t x = u->PosX, y = u->PosY, z = u->PosZ;
  // The unit is moved onto the cell for the sight checks and put back at the end, so no return may
  // come in between.
  u->PosX = (cellX << 16) + 0x8000, u->PosY = (cellY << 16) + 0x8000;
  u->PosZ = TerrainHeight(u->PosX, u->PosY);
  int score = 0;
  for (int i = 0; i < MAXUNIT; ++i) {
    if (i == self || (_SpottingMatrix[self][i] & SPOT_SAME_SIDE)) continue;
    TSightLine l{};
    l.Observer = self, l.Observed = i;
    CheckAimPointSight(&l);
    // A FireCover[1] of 200 counts as a flat 100; otherwise the two values add up, 30 and 20 to
    // 50. EvadeUnitStep keeps the highest total.
    score += l.FireCover[1] == 200 ? 100 : l.FireCover[1] + l.FireCover[3];
  }
  u->PosX = x, u->PosY = y, u->PosZ = z;
  return score;
}

void EvadeUnitStep(TUnit* u, bool entry) {
  if (entry) {
    u->EvadeTries = 0;
    // A best score of -1 lets a cell that scores 0 win.
    u->EvadeBestScore = u->EvadeBestX = u->EvadeBestY = -1;
    ClearUnitRoutes(u, 1);
  }
  if (u->EvadeTries < kEvadeTries) {
    const int w = std::max(1, _mg.MapWidth), h = std::max(1, _mg.MapHeight);
    // At most 32 draws: a try without a free cell scores nothing.
    for (int draw = 0; draw < kDrawsPerTry; ++draw) {
      // The offsets run from -15 to 16 cells; the clamp pulls draws beyond the map onto its edge.
      const int cx = std::clamp((u->PosX >> 16) + (plat::rand15() & 31) - 15, 0, w - 1);
      const int cy = std::clamp((u->PosY >> 16) + (plat::rand15() & 31) - 15, 0, h - 1);
      if (GetCellMoveCost(u, cx, cy) == COST_OBJECT) continue;
      const int score = EvadeCellScore(u, cx, cy);
      if (score > u->EvadeBestScore) {
        u->EvadeBestScore = score;
        u->EvadeBestX = (cx << 16) + 0x8000;
        u->EvadeBestY = (cy << 16) + 0x8000;
      }
      // Ending after one scored cell spreads the sight checks over 32 calls; the thirty-third sets
      // the destination.
      break;
    }
    u->EvadeTries += 1;
    return;
  }
  if (u->EvadeTries < kEvadeDone) {
    // This value fails both tests, so later calls do nothing until a new entry resets the count.
    u->EvadeTries = kEvadeDone;
    if (u->EvadeBestX >= 0) SetUnitDestination(u, u->EvadeBestX, u->EvadeBestY, 0, -1, -1, 0);
  }
}
