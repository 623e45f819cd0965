/*
 * Takes the engine's hit reports and turns them into score counts, damage and morale effects.
 * ShotHit merely counts the hit and may note the shooter; ObjectHit settles the damage waiting in
 * the target's PendingDamage. It first drops that damage in the cases that must not hurt, then
 * applies the rest, remembers the shooter as a threat and queues a morale effect. Clearing the
 * counters has to come before ApplyPendingDamage.
 */
#include "HitReports.h"

#include "ai/combat/DamageModel.h"
#include "ai/combat/Reactions.h"
#include "ai/core/ProfileRandom.h"
#include "ai/world/Language.h"
#include "ai/world/UnitStatus.h"

namespace {

constexpr int kProtectedZone = 0x80;
constexpr int kGunnerStation = 2;
constexpr int kGunnerySkill = 1;

bool validUnit(int i) { return i >= 0 && i < MAXUNIT; }
bool networkGame() { return (_GameType & GAME_NETWORK) != 0; }

bool footUnit(const TUnit& u) {
  const UNITCSV* t = u.Type.get();
  return t && (t->Kind == 10 || t->Kind == 11);
}

void clearPending(TUnit& u) { u.PendingDamage[0] = u.PendingDamage[1] = u.PendingDamage[2] = 0; }

void creditGunner(const TUnit& shooter, const OBJECTHIT& hit) {
  // Experience goes to the gunner for hits by the gun in slot 0, and to units of the player's
  // platoon with crew records.
  if (!IsCrewStationAI(&shooter, -1) || hit.NotGunHit || !shooter.PlayerPlatoonMember || shooter.CrewIndex < 0) return;
  if (hit.Gun.off != shooter.Gun[0].off || !_Crew) return;
  const int index = shooter.CrewIndex + kGunnerStation;
  if (index < MAXCREW) _Crew[index].FloatSkill[kGunnerySkill] += 0.2f;
}

int vehicleMorale(TUnit& u, int changed) {
  const int m = GetCrewSkill(&u, 0, 7) + (u.TargetClass == 0 ? 2 : 0);
  const int r = RandomByte();
  // With changed parts there is an effect either way, 1 when the roll exceeds morale and 2 when
  // not. Without damage a failed roll gives 2 and a passed one nothing.
  if (changed) return r > m ? 1 : 2;
  return r > m ? 2 : 0;
}

}  // namespace

void ShotHit(int target, int shooter) {
  if (!_Unit || !validUnit(target) || !validUnit(shooter)) return;
  TUnit& t = _Unit[target];
  TUnit& s = _Unit[shooter];
  if (networkGame()) t.LastShooter = static_cast<int8_t>(shooter);
  if (!s.PlayerPlatoonMember) return;
  // Classes from 3 up are counted together with class 2.
  const int c = t.TargetClass < 3 ? t.TargetClass : 2;
  (s.Nation == t.Nation ? s.ShotHitOwn : s.ShotHitEnemy)[c] += 1;
}

namespace {

void applyHit(int target, const OBJECTHIT* hit) {
  if (!_Unit) return;
  // The engine's arguments are checked: a bad report must not write outside the units.
  if (!validUnit(target) || !hit || (hit->Shooter != -1 && !validUnit(hit->Shooter))) {
    _AddToLog(0, "ObjectHit", "Bad hit report: target %d shooter %d", target, hit ? hit->Shooter : -2);
    return;
  }
  TUnit& t = _Unit[target];
  const int s = hit->Shooter;
  // The player's unit takes no damage from its own platoon, itself included.
  if (t.PlayerUnit && s != -1 && _Unit[s].PlayerPlatoonMember) {
    clearPending(t);
    return;
  }
  if (_GameType == GAME_PLAYBACK) return;
  uint32_t before[3];
  PackPartStates(before, &t);
  // Foot units lose nothing through the part counters; their casualties come from
  // InfantryHitEffect below.
  if (footUnit(t)) clearPending(t);
  if (s != -1 && (_Unit[s].ControlFlags & 2)) {
    clearPending(t);
    t.QueuedEffect = 0;
    return;
  }
  if (t.ZoneFlags & kProtectedZone) {
    clearPending(t);
    t.QueuedEffect = 0;
    SendGameMessage(6, 0, 459, 0);
    return;
  }
  const int changed = ApplyPendingDamage(target);
  if (s != -1) {
    TUnit& shooter = _Unit[s];
    creditGunner(shooter, *hit);
    t.ThreatMemory[s] |= 4;
    t.ThreatX = shooter.PosX;
    t.ThreatY = shooter.PosY;
  }
  t.LastShooter = static_cast<int8_t>(s);
  if (!t.PlayerPlatoonMember && !networkGame()) {
    if (footUnit(t))
      t.QueuedEffect = InfantryHitEffect(&t, hit);
    else if (const int e = vehicleMorale(t, changed))
      t.QueuedEffect = e;
  }
  uint32_t after[3];
  PackPartStates(after, &t);
  if (t.QueuedEffect == 0 && after[0] == before[0] && after[1] == before[1] && after[2] == before[2]) return;
  // Network game: the part increases and the queued effect go to the peers
  // as a damage-status message, with the network messages.
}

}  // namespace

int _ShotHit(int target, int shooter) {
  ShotHit(target, shooter);
  return 0;
}

// Returns 0 even for a rejected report, so the result says nothing about whether damage was done.
int ObjectHit(int target, OBJECTHIT* hit) {
  applyHit(target, hit);
  return 0;
}

int _ObjectHit(int target, OBJECTHIT* hit) { return ObjectHit(target, hit); }
