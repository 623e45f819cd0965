// Of two units on a collision course the one that need not move, or the one
// with the higher index, waits; it is released by the step of the unit it
// waits for.
#include "ai/command/Areas.h"
#include "ai/command/CombatScripts.h"
#include "Collision.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <emmintrin.h>

#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/units/Formation.h"
#include "ai/world/PlayerPlatoon.h"

namespace {

constexpr uint32_t kNear = 0x3000C;   // three cells
constexpr uint32_t kClose = 0x20008;  // two cells
constexpr float kHeadingLineWidth = 0x18006;
// Farther apart on either axis than this, two units are never near.
constexpr int32_t kReach = 2 * static_cast<int32_t>(kNear);
// Coordinates within this bound differ by less than 2^31: the reach test may
// use 32-bit lanes.
constexpr int32_t kLaneBound = 1 << 30;

static_assert(MAXUNIT == 64, "the copy keeps one bit per unit in a 64-bit mask");

// What the collision test reads of the other units, by field.
struct UnitCopy {
  alignas(16) int32_t x[MAXUNIT];
  alignas(16) int32_t y[MAXUNIT];
  uint16_t heading[MAXUNIT];
  uint8_t state[MAXUNIT], platoon[MAXUNIT], wantsToMove[MAXUNIT];
  uint64_t live = 0;     // State 1 or 3
  uint64_t farOut = 0;   // a coordinate beyond the lane bound
  // Bit u of waits[q]: q waits for u (its byte for u holds 1 in its low bits).
  uint64_t waits[MAXUNIT];
  bool active = false;
};
UnitCopy g_copy;

uint64_t bitOf(int i) { return uint64_t{1} << i; }

// The units a unit waits for, from its 64 wait bytes.
uint64_t waitRow(const uint8_t* bytes) {
  const __m128i low = _mm_set1_epi8(3), one = _mm_set1_epi8(1);
  uint64_t row = 0;
  for (int i = 0; i < MAXUNIT; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i waits = _mm_cmpeq_epi8(_mm_and_si128(v, low), one);
    row |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(waits))) << i;
  }
  return row;
}

int32_t wrappedDifference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

bool farOut(int32_t v) { return v < -kLaneBound || v > kLaneBound; }

void copyUnit(int i, const TUnit& u) {
  g_copy.x[i] = u.PosX, g_copy.y[i] = u.PosY;
  g_copy.heading[i] = u.Heading;
  g_copy.state[i] = u.State, g_copy.platoon[i] = u.Platoon, g_copy.wantsToMove[i] = u.WantsToMove;
  const uint64_t bit = bitOf(i);
  g_copy.live = (u.State == 1 || u.State == 3) ? g_copy.live | bit : g_copy.live & ~bit;
  g_copy.farOut = (farOut(u.PosX) || farOut(u.PosY)) ? g_copy.farOut | bit : g_copy.farOut & ~bit;
  g_copy.waits[i] = waitRow(u.YieldTo);
}

void fillCopy() {
  for (int i = 0; i < MAXUNIT; ++i) copyUnit(i, _Unit[i]);
}

#ifndef NDEBUG
// A missed refresh would change how units yield: debug builds compare the
// copy with the record at every read.
void checkCopy(int index) {
  const TUnit& u = _Unit[index];
  const bool live = (g_copy.live >> index) & 1, far = (g_copy.farOut >> index) & 1;
  if (u.PosX == g_copy.x[index] && u.PosY == g_copy.y[index] && u.Heading == g_copy.heading[index] &&
      u.State == g_copy.state[index] &&
      u.Platoon == g_copy.platoon[index] && u.WantsToMove == g_copy.wantsToMove[index] &&
      live == (u.State == 1 || u.State == 3) && far == (farOut(u.PosX) || farOut(u.PosY)) &&
      g_copy.waits[index] == waitRow(u.YieldTo))
    return;
  std::fprintf(stderr, "UnitCollision: the copy of unit %d is stale\n", index);
  std::abort();
}
#endif

// Units whose position lies within reach of (x, y) on both axes, one bit each.
uint64_t inReachMask(int32_t x, int32_t y) {
  uint64_t mask = 0;
  if (g_copy.farOut || farOut(x) || farOut(y)) {
    for (int i = 0; i < MAXUNIT; ++i) {
      const bool in = static_cast<uint64_t>(int64_t{g_copy.x[i]} - x + kReach) <= 2 * uint64_t{kReach} &&
                      static_cast<uint64_t>(int64_t{g_copy.y[i]} - y + kReach) <= 2 * uint64_t{kReach};
      mask |= uint64_t{in} << i;
    }
    return mask;
  }
  // |d| <= reach as d + reach <= 2 reach, unsigned: signed lanes with the sign
  // bit flipped compare as unsigned.
  const __m128i flip = _mm_set1_epi32(INT32_MIN);
  const __m128i shiftX = _mm_set1_epi32(kReach - x), shiftY = _mm_set1_epi32(kReach - y);
  const __m128i limit = _mm_set1_epi32(static_cast<int32_t>(2u * static_cast<uint32_t>(kReach) ^ 0x80000000u));
  for (int i = 0; i < MAXUNIT; i += 4) {
    const __m128i dx = _mm_xor_si128(_mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(g_copy.x + i)), shiftX), flip);
    const __m128i dy = _mm_xor_si128(_mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(g_copy.y + i)), shiftY), flip);
    const __m128i out = _mm_or_si128(_mm_cmpgt_epi32(dx, limit), _mm_cmpgt_epi32(dy, limit));
    mask |= static_cast<uint64_t>(~_mm_movemask_ps(_mm_castsi128_ps(out)) & 0xF) << i;
  }
  return mask;
}

// Bit q set where bit 1 of waits[q] is (q waits for the unit the bytes belong to).
uint64_t waitedOnMask(const uint8_t* waits) {
  uint64_t mask = 0;
  for (int i = 0; i < MAXUNIT; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(waits + i));
    mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_slli_epi16(v, 6)))) << i;
  }
  return mask;
}

// The line across a unit's heading through its position: what lies on its
// left side is ahead of the unit.
TSegment crossLine(int32_t x, int32_t y, uint16_t heading) {
  const int i = static_cast<uint16_t>(heading - 0x4000) >> 5;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  return {fx, fy, fx + 8.0f * _mg.SinTab[i], fy + 8.0f * _mg.CosTab[i]};
}

bool leftOf(const TSegment& line, int32_t x, int32_t y) {
  const TVector p{static_cast<float>(x), static_cast<float>(y)};
  return IsLeftOfLine(&line, &p) != 0;
}

TLine headingLine(int32_t x, int32_t y, uint16_t heading) {
  const int i = heading >> 5;
  TLine line{};
  InitLine(&line, x, y, x - _mg.SinTab[i], y - _mg.CosTab[i]);
  return line;
}

float distanceFrom(const TLine& line, int32_t x, int32_t y) {
  const float d = LineSideDistance(&line, x, y);
  return d < 0 ? -d : d;
}

// Whether a unit and others are on a collision course: either lies ahead of
// the other, and both ahead of each other or one near the other's heading
// line. The first unit's own lines are drawn once, not once a pair.
struct CourseTest {
  int32_t x, y;
  uint16_t heading;
  TSegment cross;  // drawn on first use
  TLine line;
  bool crossDrawn = false, lineDrawn = false;

  CourseTest(int32_t x0, int32_t y0, uint16_t h) : x(x0), y(y0), heading(h) {}

  bool ownAhead(int32_t qx, int32_t qy) {
    if (!crossDrawn) cross = crossLine(x, y, heading), crossDrawn = true;
    return leftOf(cross, qx, qy);
  }

  float offOwnHeading(int32_t qx, int32_t qy) {
    if (!lineDrawn) line = headingLine(x, y, heading), lineDrawn = true;
    return distanceFrom(line, qx, qy);
  }

  bool with(int32_t qx, int32_t qy, uint16_t qh) {
    const bool ab = ownAhead(qx, qy), ba = leftOf(crossLine(qx, qy, qh), x, y);
    if (ab && ba) return true;
    if (ab && offOwnHeading(qx, qy) < kHeadingLineWidth) return true;
    if (ba && distanceFrom(headingLine(qx, qy, qh), x, y) < kHeadingLineWidth) return true;
    return false;
  }

  // The other unit as the collision copy holds it.
  bool withCopyOf(int qi) { return with(g_copy.x[qi], g_copy.y[qi], g_copy.heading[qi]); }
};

void releaseWait(TUnit& waiter, int waiterIndex, TUnit& other, int otherIndex) {
  if (waiter.YieldCount > 0) waiter.YieldCount -= 1;
  waiter.YieldTo[otherIndex] &= static_cast<uint8_t>(~3);
  other.YieldTo[waiterIndex] &= static_cast<uint8_t>(~3);
  g_copy.waits[waiterIndex] &= ~bitOf(otherIndex);
  g_copy.waits[otherIndex] &= ~bitOf(waiterIndex);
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

int IsOnCollisionCourse(int a, int b) {
  const TUnit& ua = _Unit[a];
  const TUnit& ub = _Unit[b];
  return CourseTest(ua.PosX, ua.PosY, ua.Heading).with(ub.PosX, ub.PosY, ub.Heading) ? 1 : 0;
}

void BeginUnitCollisionCopy() {
  if (!_Unit || !_ai.UnitCollision) return;  // switched off, the test reads nothing
  fillCopy();
  g_copy.active = true;
}

void RefreshUnitCollisionCopy(const TUnit* unit) {
  if (!g_copy.active || !_Unit || !unit) return;
  const int i = UnitIndex(unit);
  if (i >= 0 && i < MAXUNIT) copyUnit(i, *unit);
}

void EndUnitCollisionCopy() { g_copy.active = false; }

void UnitCollision() {
  TUnit* up = CurrentUnit;
  if (!_ai.UnitCollision || !up || !_Unit) return;
  TUnit& u = *up;
  const int ui = UnitIndex(&u);
  if (ui < 0 || ui >= MAXUNIT) return;  // not one of the unit records
  if (!g_copy.active) fillCopy();
#ifndef NDEBUG
  for (int qi = 0; qi < MAXUNIT; ++qi)
    if (qi != ui) checkCopy(qi);
#endif
  // The loop writes only wait fields: u's position and platoon are taken once.
  const int32_t ux = u.PosX, uy = u.PosY;
  const auto platoon = u.Platoon;
  CourseTest course(ux, uy, u.Heading);
  TUnit* const units = _Unit;
  // Only units within reach matter, and those that wait for u (bit 1 of u's
  // byte for them): a wait may have to end. Each is judged in index order.
  uint64_t candidates = g_copy.live & ~bitOf(ui) & (inReachMask(ux, uy) | waitedOnMask(u.YieldTo));
  // Whether u moves is read once, when a pair first needs it: standing, u
  // never makes another unit wait and ends every wait for it, whatever the
  // distance, so neither distance nor course is needed.
  int moving = -1;
  for (; candidates; candidates &= candidates - 1) {
    const int qi = std::countr_zero(candidates);
    // q's own bytes are read from the copy too: its record is touched only
    // to start or end a wait.
    const bool qWaits = (g_copy.waits[qi] >> ui) & 1;
    TUnit& qr = units[qi];
    // A pair already bound by a wait the other way stays as it is.
    if (!qWaits && (u.YieldTo[qi] & 3) != 0) continue;
    if (moving < 0) moving = u.WantsToMove != 0;
    if (!moving) {
      if (qWaits) releaseWait(qr, qi, u, ui);
      continue;
    }
    const int32_t dx = wrappedDifference(g_copy.x[qi], ux), dy = wrappedDifference(g_copy.y[qi], uy);
    const bool samePlatoon = g_copy.platoon[qi] == platoon;
    // The table's distance is never below the longer axis: farther than near
    // on it, the distance is not needed.
    const int64_t longer = std::max(std::llabs(int64_t{dx}), std::llabs(int64_t{dy}));
    uint32_t d = UINT32_MAX;
    if (longer <= (samePlatoon ? int64_t{kNear} : 2 * int64_t{kNear} + 1)) {
      GetAngleAndDistance(dx, dy, nullptr, &d);
      if (!samePlatoon) d /= 2;
    }
#ifndef NDEBUG
    else {
      uint32_t full = 0;
      GetAngleAndDistance(dx, dy, nullptr, &full);
      if ((samePlatoon ? full : full / 2) <= kNear) {
        std::fprintf(stderr, "UnitCollision: distance %u below the longer axis %lld\n", full,
                     static_cast<long long>(longer));
        std::abort();
      }
    }
#endif
    bool nearBy = d <= kNear, close = d <= kClose;
    if (nearBy || close) {
      const bool onCourse = course.withCopyOf(qi);
#ifndef NDEBUG
      if (onCourse != (IsOnCollisionCourse(ui, qi) != 0)) {
        std::fprintf(stderr, "UnitCollision: the course test of units %d and %d differs from the records'\n", ui, qi);
        std::abort();
      }
#endif
      if (!onCourse) nearBy = close = false;
    }
    if (qWaits) {
      if (!nearBy) releaseWait(qr, qi, u, ui);
    } else if (close) {
      if (!g_copy.wantsToMove[qi] || qi > ui) {
        qr.YieldTo[ui] = static_cast<uint8_t>((qr.YieldTo[ui] & ~3) | 1);
        qr.YieldCount += 1;
        u.YieldTo[qi] = static_cast<uint8_t>((u.YieldTo[qi] & ~3) | 2);
        g_copy.waits[qi] |= bitOf(ui);
        g_copy.waits[ui] &= ~bitOf(qi);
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
