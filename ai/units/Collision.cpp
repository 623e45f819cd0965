// Of two units on a collision course the one that need not move, or the one
// with the higher index, waits; it is released by the step of the unit it
// waits for.
#include "ai/command/Areas.h"
#include "ai/command/CombatScripts.h"
#include "Collision.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/units/Formation.h"
#include "ai/world/PlayerPlatoon.h"

namespace {

constexpr uint32_t kNear = 0x3000C;   // three cells
constexpr uint32_t kClose = 0x20008;  // two cells
constexpr float kHeadingLineWidth = 0x18006;

bool ahead(const TUnit& a, const TUnit& b) {
  const int i = static_cast<uint16_t>(a.Heading - 0x4000) >> 5;
  const float x = static_cast<float>(a.PosX), y = static_cast<float>(a.PosY);
  const TSegment cross{x, y, x + 8.0f * _mg.SinTab[i], y + 8.0f * _mg.CosTab[i]};
  const TVector p{static_cast<float>(b.PosX), static_cast<float>(b.PosY)};
  return IsLeftOfLine(&cross, &p) != 0;
}

// Distance of b from a's heading line.
float offHeading(const TUnit& a, const TUnit& b) {
  const int i = a.Heading >> 5;
  TLine line{};
  InitLine(&line, a.PosX, a.PosY, a.PosX - _mg.SinTab[i], a.PosY - _mg.CosTab[i]);
  const float d = LineSideDistance(&line, b.PosX, b.PosY);
  return d < 0 ? -d : d;
}

void releaseWait(TUnit& waiter, int waiterIndex, TUnit& other, int otherIndex) {
  if (waiter.YieldCount > 0) waiter.YieldCount -= 1;
  waiter.YieldTo[otherIndex] &= static_cast<uint8_t>(~3);
  other.YieldTo[waiterIndex] &= static_cast<uint8_t>(~3);
}

// The settings hold the half side in map units already.
void squareAround(TUnit& u, int32_t x, int32_t y) {
  const int64_t half = _ai.FireLineRectSize;
  auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  u.FireArea[0] = clamp(x - half), u.FireArea[1] = clamp(y - half);
  u.FireArea[2] = clamp(x + half), u.FireArea[3] = clamp(y + half);
}

void updateFireArea(TUnit& u, const TPlatoon& p, const TUnit& l) {
  if (u.GotoX || u.GotoY) return squareAround(u, u.GotoX, u.GotoY);
  if (u.EngageStyle == 1) return squareAround(u, l.PosX, l.PosY);
  if (u.EngageStyle == 2 && _Area && _Node && p.DefendArea >= 0 && p.DefendArea < MAXAREA) {
    const TArea& a = _Area[p.DefendArea];
    if (a.NodeA >= MAXNODE || a.NodeB >= MAXNODE) return;
    u.FireArea[0] = _Node[a.NodeA].X, u.FireArea[1] = _Node[a.NodeA].Y;
    u.FireArea[2] = _Node[a.NodeB].X, u.FireArea[3] = _Node[a.NodeB].Y;
  }
}

}  // namespace

int GetHaltFlags(const TUnit* u, int ignoreYield) {
  if (!u) return 0;
  int flags = 0;
  if (_Platoon && u->Platoon < MAXPLATOON) {
    const TPlatoon& p = _Platoon[u->Platoon];
    flags |= p.HaltAll;
    if (p.YieldCount) flags |= 3;
  }
  for (int8_t h : u->HaltRequest) flags |= static_cast<uint8_t>(h);
  if (!ignoreYield && u->YieldCount) flags |= 3;
  if (u->MoraleState == 2) flags |= 3;
  return flags;
}

int IsOnCollisionCourse(int a, int b) {
  const TUnit& ua = _Unit[a];
  const TUnit& ub = _Unit[b];
  const bool ab = ahead(ua, ub), ba = ahead(ub, ua);
  if (ab && ba) return 1;
  if (ab && offHeading(ua, ub) < kHeadingLineWidth) return 1;
  if (ba && offHeading(ub, ua) < kHeadingLineWidth) return 1;
  return 0;
}

void UnitCollision() {
  TUnit* up = CurrentUnit;
  if (!_ai.UnitCollision || !up || !_Unit) return;
  TUnit& u = *up;
  const int ui = UnitIndex(&u);
  // The loop writes only wait fields: u's position and platoon are taken once.
  const int32_t ux = u.PosX, uy = u.PosY;
  const auto platoon = u.Platoon;
  TUnit* const units = _Unit;
  for (int qi = 0; qi < MAXUNIT; ++qi) {
    TUnit& q = units[qi];
    if (qi == ui || (q.State != 1 && q.State != 3)) continue;
    // Farther apart on either axis than near can reach: only a wait to end
    // matters, and u's own byte tells (bit 1: q waits for u). PosY lies on
    // the record's next line, so it is read only when x is in reach.
    const int64_t reach = 2 * int64_t{kNear};
    if (!(u.YieldTo[qi] & 2)) {
      if (static_cast<uint64_t>(int64_t{q.PosX} - ux + reach) > 2 * reach) continue;
      if (static_cast<uint64_t>(int64_t{q.PosY} - uy + reach) > 2 * reach) continue;
    }
    uint32_t d = 0;
    GetAngleAndDistance(q.PosX - ux, q.PosY - uy, nullptr, &d);
    if (q.Platoon != platoon) d /= 2;
    bool nearBy = d <= kNear, close = d <= kClose;
    if ((nearBy || close) && !IsOnCollisionCourse(ui, qi)) nearBy = close = false;
    if ((q.YieldTo[ui] & 3) == 1) {
      if (!u.WantsToMove || !nearBy) releaseWait(q, qi, u, ui);
    } else if ((u.YieldTo[qi] & 3) == 0 && close && u.WantsToMove) {
      if (!q.WantsToMove || qi > ui) {
        q.YieldTo[ui] = static_cast<uint8_t>((q.YieldTo[ui] & ~3) | 1);
        q.YieldCount += 1;
        u.YieldTo[qi] = static_cast<uint8_t>((u.YieldTo[qi] & ~3) | 2);
      }
    }
  }
}

void Leader() {
  TUnit* up = CurrentUnit;
  TPlatoon* p = CurrentPlatoon;
  if (!up || !p || !_Unit || p->UnitCnt == 0) return;
  TUnit& u = *up;
  updateFireArea(u, *p, _Unit[p->Member[0] % MAXUNIT]);
  if (u.StatusCache[0] && u.CarriedCnt) UnloadUnitInfantry(&u);
  const int count = std::min<int>(p->UnitCnt, 8);
  if (u.PlaceInPlatoon == 0 && !u.PlayerUnit && u.StatusCache[0]) {
    bool someoneCan = false;
    for (int k = 0; k < count; ++k) someoneCan |= _Unit[p->Member[k] % MAXUNIT].StatusCache[0] == 0;
    if (someoneCan) {
      MovePlatoonMemberToEnd(p, 0);
      p->ScriptStatus = 1;
    }
  }
  if (u.PlaceInPlatoon != 0) return;
  if (u.PeriodFlags[2] && !u.PlayerUnit && !(_GameType & GAME_NETWORK)) CombatScriptHandling(p);
  MatchFormationSpeed();
}
