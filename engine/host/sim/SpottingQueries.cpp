/*
 * Answers questions about who sees whom from bits of _SpottingMatrix, and runs the player's target
 * cycle on top of them. A mark command fills targetCycle.table with one rank per unit, picks the
 * lowest and remembers mode and unit. The next and previous commands refill the table for that
 * mode, so ranks follow the current situation, and step from the remembered unit. Each choice
 * leaves through vxTargetSelect as an actor, or as null when nothing qualifies.
 */
#include "SpottingQueries.h"

#include <cstring>

#include "ai/core/GlobalRecords.h"
#include "ai/core/UnitRecords.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/EngineHost.h"
#include "engine/host/MouseInput.h"
#include "engine/pipeline/ScapeFinders.h"
#include "engine/scape/UnitActors.h"

TargetCycle targetCycle{{}, kTargetNone, 0};
std::function<void(ScapeActor*)> vxTargetSelect = [](ScapeActor* a) { vxSelectTarget(a); };

namespace {

constexpr int kUnits = 64;
// kSpotLevel covers a six-bit field, bits 20 to 25, which is only tested for being nonzero.
constexpr int32_t kSpotted = 0x01, kKnown = 0x02, kInView = 0x04, kSpotLevel = 0x3F00000;
constexpr int32_t kNone = 0x7FFFFFFF;

bool validUnit(int u) { return u >= 0 && u < kUnits; }
// Indices outside 0..63 read as an empty cell, so queries built on this answer no instead of
// reading past the matrix.
int32_t cell(int i, int j) { return validUnit(i) && validUnit(j) ? _SpottingMatrix[i][j] : 0; }

ScapeActor* actorOfUnit(int unit) {
  auto* slot = static_cast<vxMovingObject*>(vxUnitMovingObject(unit));
  return slot ? slot->actor.get() : nullptr;
}

void select(ScapeActor* actor) {
  if (vxTargetSelect) vxTargetSelect(actor);
}

// An enemy the player has spotted, other than the player.
bool spottedEnemy(int player, int i) {
  return i != player && vxUnitSide(i) != vxUnitSide(player) && (cell(player, i) & kSpotted);
}

void refill() {
  if (targetCycle.mode == kTargetByDistance) vxFillTargetDistances();
  if (targetCycle.mode == kTargetByThreat) vxFillThreatValues();
}

// Takes the lowest rank, and the lowest unit number among equals: ranks 5, -1, 3, 3 for units 0 to
// 3 pick unit 2. The player is never a candidate, so finding the player still in place means the
// table was empty; the cycle then ends and the selection is cleared.
void mark(int mode) {
  const int player = vxPlayerUnit;
  int found = player;
  int32_t best = kNone;
  for (int i = 0; i < kUnits; ++i) {
    const int32_t f = targetCycle.table[i];
    if (f != -1 && f < best) best = f, found = i;
  }
  if (found == player) {
    targetCycle.mode = kTargetNone;
    select(nullptr);
    return;
  }
  targetCycle.mode = mode;
  targetCycle.cycling = found;
  select(actorOfUnit(found));
}

void moveTo(int d, int k) {
  // With a single candidate the search comes back to the same unit, which is not selected again.
  if (d == k) return;
  targetCycle.cycling = d;
  select(actorOfUnit(d));
}

}  // namespace

int vxUnitSpotLevelSet(int i, int j) { return (cell(i, j) & kSpotLevel) != 0; }

int vxUnitSpotsActor(int unit, const ScapeActor* actor) {
  const int j = actor ? vxActorUnitIndex(actor) : -1;
  if (!validUnit(j) || !validUnit(unit)) return 0;
  return vxUnitSide(j) != vxUnitSide(unit) && (cell(unit, j) & kSpotted) ? 1 : 0;
}

int vxPlayerSpotsUnit(int n) { return cell(vxPlayerUnit, n) & kSpotted; }
int vxPlayerHasLineOfSight(int n) { return (cell(vxPlayerUnit, n) & kInView) ? 1 : 0; }

int vxPlayerKnowsUnit(int n) {
  // Units of the player's own side are known without consulting the matrix.
  if (vxUnitSide(n) == vxUnitSide(vxPlayerUnit)) return 1;
  return (cell(vxPlayerUnit, n) & kKnown) ? 1 : 0;
}

void vxSideKnownUnits(int side, uint8_t known[64]) {
  std::memset(known, 0, kUnits);
  for (int i = 0; i < kUnits; ++i) {
    // Units of state 0 neither count as known through their own side nor contribute what they
    // spot.
    if (vxUnitState(i) == 0 || vxUnitSide(i) != side) continue;
    known[i] = 1;
    for (int j = 0; j < kUnits; ++j)
      if (cell(i, j) & kSpotted) known[j] = 1;
  }
}

int vxUnitLinkedValue(int u, int n) {
  TUnit* unit = vxUnitRecord(u);
  if (!unit || !unit->ContactTable || !validUnit(n)) return -1;
  // The top byte is read as signed: 0x05 gives 5, while 0xFF gives -1, which the ranking table
  // treats as no candidate.
  return static_cast<int8_t>(unit->ContactTable.get()[n].Word[3] >> 24);
}

// Ranks only units in state 1, whereas the distance table accepts any nonzero state.
void vxFillThreatValues() {
  const int player = vxPlayerUnit;
  for (int i = 0; i < kUnits; ++i)
    targetCycle.table[i] =
        vxUnitState(i) == 1 && spottedEnemy(player, i) ? vxUnitLinkedValue(player, i) : -1;
}

void vxFillTargetDistances() {
  const int player = vxPlayerUnit;
  int32_t px = 0, py = 0;
  vxUnitPosition(player, &px, &py, nullptr, nullptr);
  // Dropping ten bits makes the ranking coarse: offsets of 3072 and 4096 count as 3 and 4, giving
  // a rank of 25. The square root is left out because only the order matters.
  px >>= 10, py >>= 10;
  for (int i = 0; i < kUnits; ++i) {
    targetCycle.table[i] = -1;
    if (vxUnitState(i) == 0 || !spottedEnemy(player, i)) continue;
    int32_t x = 0, y = 0;
    vxUnitPosition(i, &x, &y, nullptr, nullptr);
    // Wide arithmetic: far-apart units never wrap into near ones.
    const int64_t dx = (x >> 10) - int64_t{px}, dy = (y >> 10) - int64_t{py};
    const int64_t d = dx * dx + dy * dy;
    // Capped one below kNone, since mark accepts only ranks strictly smaller than kNone; the
    // farthest unit thus remains selectable.
    targetCycle.table[i] = static_cast<int32_t>(d < kNone ? d : kNone - 1);
  }
}

int vxFirstTargetInTable() {
  int found = targetCycle.cycling;
  int32_t best = kNone;
  bool any = false;
  for (int i = 0; i < kUnits; ++i) {
    const int32_t f = targetCycle.table[i];
    if (f != -1 && (!any || f < best)) best = f, found = i, any = true;
  }
  return found;
}

// Equal ranks go to the highest unit number, the opposite of vxFirstTargetInTable, so that
// wrapping backwards mirrors wrapping forwards. An empty table returns the current unit.
int vxLastTargetInTable() {
  int found = targetCycle.cycling;
  int32_t best = 0;
  for (int i = 0; i < kUnits; ++i) {
    const int32_t f = targetCycle.table[i];
    if (f >= 0 && f >= best) best = f, found = i;
  }
  return found;
}

void vxMarkThreat() {
  vxFillThreatValues();
  mark(kTargetByThreat);
}

void vxMarkNearestTarget() {
  vxFillTargetDistances();
  mark(kTargetByDistance);
}

// Orders candidates by rank and then by unit number, so equal ranks are each visited once. With
// ranks 7, 7 and 12 for units 3, 5 and 9, the steps go 3, 5, 9 and back to 3.
void vxNextTarget() {
  if (targetCycle.mode == kTargetNone) return;
  refill();
  const int k = validUnit(targetCycle.cycling) ? targetCycle.cycling : 0;
  const int32_t c = targetCycle.table[k];
  int32_t b = kNone;
  int d = k;
  for (int i = 0; i < kUnits; ++i) {
    const int32_t f = targetCycle.table[i];
    if (f == -1 || i == k) continue;
    if ((i < k && f > c && f < b) || (i > k && f >= c && f < b)) b = f, d = i;
  }
  if (d == k) d = vxFirstTargetInTable();
  moveTo(d, k);
}

// Walks the same order backwards, scanning from the highest unit down: in that example 9, 5, 3 and
// then 9 again.
void vxPreviousTarget() {
  if (targetCycle.mode == kTargetNone) return;
  refill();
  const int k = validUnit(targetCycle.cycling) ? targetCycle.cycling : 0;
  const int32_t c = targetCycle.table[k];
  int32_t b = 0;
  int d = k;
  for (int i = kUnits - 1; i >= 0; --i) {
    const int32_t f = targetCycle.table[i];
    if (f == -1 || i == k) continue;
    if ((i > k && f < c && f > b) || (i < k && f <= c && f > b)) b = f, d = i;
  }
  if (d == k) d = vxLastTargetInTable();
  moveTo(d, k);
}

void vxMarkCenterTarget() {
  // Ends the cycle, so next and previous do nothing until a mark command starts a new one.
  targetCycle.mode = kTargetNone;
  select(vxScapeFindActorInCenter(vxPlayerUnit));
}
