/*
 * Decides how units answer to fire and to close assault. For a foot unit, hit strength picks the
 * column and cover plus a roll picks the row of the fire table; the code found there becomes
 * casualties, panic, pinning or nothing. ReactionTimer links the morale results: while it runs, no
 * new panic or pinning starts. Distance and smoke come from the pair words in _SpottingMatrix2,
 * which must be up to date.
 */
#include "Reactions.h"

#include <algorithm>

#include "ai/combat/DamageModel.h"
#include "ai/core/LandscapeRecords.h"
#include "ai/core/ProfileRandom.h"
#include "ai/data/NumberTables.h"
#include "ai/world/BlockMaps.h"
#include "ai/world/UnitStatus.h"

namespace {

constexpr int kFootKind = 10;
constexpr int kFootKindB = 11;
constexpr int kMoraleSkill = 7;
constexpr int kMeanSkill = 8;
constexpr int kReactionBlock = 0x5000;
constexpr int kProtectPlatoonSwitch = 15;
constexpr int kCoverColumn = 10;

// Cover per object attribute: lower is better.
constexpr int coverByte(int attribute) { return attribute == 16 ? 0 : attribute == 18 ? 1 : 9; }

int typeKind(const TUnit* u) {
  const UNITCSV* t = u->Type.get();
  return t ? t->Kind : 0;
}

// The object chain of the block under a map cell, walked at most once round.
template <typename F>
void forEachObjectInCell(int x, int y, F&& f) {
  const MapTile* cell = LandCellAt(x, y);
  const auto* blocks = reinterpret_cast<const MapBlock*>(_mg.lpBlocks.get());
  const auto* chain = reinterpret_cast<const ObjectTabEntry*>(_mg.lpObjectChain.get());
  if (!cell || !blocks || !chain || cell->block >= std::min(_mg.BlockCount, MAXBLOCK)) return;
  int entry = blocks[cell->block].objects;
  // Entry 0 ends the chain. The step limit stops the walk even if damaged links form a ring.
  for (int steps = 0; entry > 0 && entry < _mg.MapValue58 && steps < _mg.MapValue58; ++steps) {
    const ObjectTabEntry& o = chain[entry];
    if (!f(o)) return;
    entry = o.next;
  }
}

int64_t distanceMetres(int s, int u) { return (_SpottingMatrix2[s][u] >> 4) & 0xFFF; }

int hitStrength(const TUnit* u, int s, const OBJECTHIT* hit, const AMMOCSV* ammo) {
  if (!hit->NotGunHit) {
    int v = ammo ? ammo->Power : 0;
    if (s != -1) {
      const int64_t d = distanceMetres(s, UnitIndex(u));
      if (typeKind(&_Unit[s]) == kFootKind) {
        // Closeness raises the strength, in two stages for shooters other than kind 10: power 12
        // gives 24 at 100 and 48 at 60. Against a shooter of kind 10 it doubles once, below 50.
        if (d < 50) v *= 2;
      } else {
        if (d < 150) v *= 2;
        if (d < 75) v *= 2;
      }
    }
    return v;
  }
  // Without a gun hit the strength comes from the shooter's drive value and its guns in slots 1
  // and 2: 30 and two guns give 10 + 20 = 30. With no known shooter the target's own data stand
  // in.
  const TUnit& shooter = s != -1 ? _Unit[s] : *u;
  const UNITCSV* type = shooter.Type.get();
  const int guns = (shooter.Gun[1] ? 1 : 0) + (shooter.Gun[2] ? 1 : 0);
  int v = static_cast<int>((type ? type->DriveValue[0] : 0.0f) * 0.33333334f + 10.0f * guns);
  if (GetUnitOptionState(&shooter, 21) == 3) v *= 2;
  return v;
}

int delayWithSpread(int base, int random) {
  const int r = random > 0 ? RandomIntMod(2 * random) : 0;
  return base + base * (r - random) / 100;
}

}  // namespace

// Tests the address against both ammunition tables without reading through it, so a pointer from a
// hit report can be checked before use.
bool IsLibraryAmmo(const AMMOCSV* p) {
  if (!p) return false;
  for (int n = 0; n < 2; ++n) {
    const AMMOCSV* first = _AmmoCSV[n];
    if (first && _AmmoCSVCnt[n] > 0 && p >= first && p < first + _AmmoCSVCnt[n]) return true;
  }
  return false;
}

int InfantryCoverValue(int s, const TUnit* u) {
  int c = 0;
  forEachObjectInCell(u->PosX >> 16, u->PosY >> 16, [&](const ObjectTabEntry& o) {
    if (o.object < MAXVXFOBJECT) {
      const int row = _vxfObject[o.object].AttribIndex;
      // The best object of the cell counts, not the sum. Starting from 0, table values below 0
      // have no effect.
      if (row >= 0 && row < CSVTABLE_ROWS) c = std::max(c, static_cast<int>(_ObjectAttribute.Rows[row][kCoverColumn]));
    }
    return true;
  });
  if (u->ConcealSum == 0) c -= 2;
  if (u->IsMoving) c -= 2;
  // Smoke adds a quarter of its value, rounded up: 1 gives 1 and 15 gives 4. The total can be
  // negative; the caller limits the row.
  if (s >= 0 && s < MAXUNIT) c += ((_SpottingMatrix2[s][UnitIndex(u)] & 0xF) + 3) / 4;
  return c;
}

int InfantryHitEffect(TUnit* u, const OBJECTHIT* hit) {
  const int s = hit->Shooter >= 0 && hit->Shooter < MAXUNIT ? hit->Shooter : -1;
  const AMMOCSV* ammo = IsLibraryAmmo(hit->Ammo.get()) ? hit->Ammo.get() : nullptr;
  int bonus = 0;
  if (s != -1 && !hit->NotGunHit) {
    const UNITCSV* st = _Unit[s].Type.get();
    if (st && (st->OptionFlags & 0x100)) bonus = ammo && ammo->Power >= 20 ? -2 : -1;
  }
  const int roll = RandomByte();
  const int v = hitStrength(u, s, hit, ammo);
  const int row = std::clamp(InfantryCoverValue(s, u) + bonus + roll, 0, 15);
  int e = static_cast<int>(LookupCSVTableValue(&InfantryFireTab, row, v, 0, 0));
  // Units of kind 11 do not panic: those codes become 300, which can pin them. High explosive, or
  // a non-gun hit by a shooter of a class other than 2, overrides the table with the heaviest
  // casualty code.
  if (typeKind(u) == kFootKindB) {
    if (e >= 200 && e <= 299) e = 300;
    if (!hit->NotGunHit && ammo && ammo->AmmoKind == AMMO_HE) e = 105;
    if (hit->NotGunHit && s != -1 && _Unit[s].TargetClass != 2) e = 105;
  }
  switch (e) {
    case 101: return 16;
    case 102: return 32;
    case 103: return 64;
    case 104: return 128;
    case 105: return 256;
    default: break;
  }
  const int morale = GetCrewSkill(u, 0, kMoraleSkill);
  if (e >= 200 && e <= 204) {
    // The code's last digit makes panic likelier: code 203 with roll 5 counts as 8 and beats
    // morale 7. The timer set here blocks further morale effects, but casualties above are
    // returned whether it runs or not.
    if (u->ReactionTimer == 0 && RandomByte() + (e - 200) > morale) {
      u->ReactionTimer = kReactionBlock;
      return 4;
    }
    return 0;
  }
  if (e == 300 && u->ReactionTimer == 0 && RandomByte() > morale) {
    u->ReactionTimer = kReactionBlock;
    return 8;
  }
  return 0;
}

int PanicDelay(const TUnit* u) {
  const int skill = GetCrewSkill(u, 0, kMeanSkill);
  // Multiplying by 1024 before the division keeps parts of a second: settings 20 and 5 at skill 50
  // give 12800, or 12.5 seconds. PinnedDelay rounds to whole seconds first and would give 13.
  const int base = _ai.PanicDelayExp0 * 1024 + (_ai.PanicDelayExp100 - _ai.PanicDelayExp0) * skill * 1024 / 100;
  return delayWithSpread(base, _ai.PanicDelayRandom);
}

int PinnedDelay(const TUnit* u) {
  const int skill = GetCrewSkill(u, 0, kMeanSkill);
  // Kind 11 does not count as foot here and takes the tank settings.
  const bool foot = typeKind(u) == kFootKind;
  const int e0 = foot ? _ai.PinnedDelayExp0 : _ai.PinnedDelayTankExp0;
  const int e100 = foot ? _ai.PinnedDelayExp100 : _ai.PinnedDelayTankExp100;
  const int random = foot ? _ai.PinnedDelayRandom : _ai.PinnedDelayTankRandom;
  return delayWithSpread(e0 + (e100 - e0) * skill / 100, random) * 1024;
}

int CellObjectCover(const TUnit* u) {
  int cover = 0x7FFFFFFF;
  forEachObjectInCell(u->PosX >> 16, u->PosY >> 16, [&](const ObjectTabEntry& o) {
    // Object types from the chain are checked; an unknown one gives no cover.
    if (o.object < MAXVXFOBJECT) cover = coverByte(_vxfObject[o.object].Attribute);
    // Stops after the first object. InfantryCoverValue, by contrast, looks through the whole
    // chain.
    return false;
  });
  return cover;
}

int CloseCombatAttack(TUnit* a, TUnit* v) {
  // Equal morale gives 6, and each point of difference shifts it by one. Morale 7 against 5 gives
  // 8, or 5 when the victim's option 8 is in state 3.
  int odds = GetCrewSkill(a, 0, kMoraleSkill) - GetCrewSkill(v, 0, kMoraleSkill) + 6;
  if (GetUnitOptionState(v, 8) == 3) odds -= 3;
  odds = std::clamp(odds, 2, 12);
  if (RandomByte() > odds) return 0;
  // Protection is tested after the roll, so a protected victim makes even a successful attack
  // return 0.
  if (_mg.RealismSwitch[kProtectPlatoonSwitch] && v->PlayerPlatoonMember) return 0;
  uint32_t before[3], after[3];
  PackPartStates(before, v);
  AddPartDamage(v, RandomByte2() < 50 ? 27 : 28, 3);
  // Applies the new damage at once, together with anything still pending on the victim. The attack
  // counts as successful even if no part changes state.
  ApplyPendingDamage(UnitIndex(v));
  PackPartStates(after, v);
  // A change goes to the peers as a damage-status message with the network messages.
  return 1;
}
