/*
 * Turns shell strikes, blasts and collisions into damage states for a vehicle's components. A
 * shell path is tested against the hull's hit box, then the turret's, then a fixed fallback; the
 * penetration left after armour is spent along a line through the vehicle's damage picture, whose
 * byte values are component numbers. States are written through damageComponent, which also sets
 * bits in the shared vxNewlyDamaged. Each damaging path therefore clears those bits first, marks
 * components next and calls vxReportDamagedComponents last. Positions and strengths are 16.16
 * fixed point, and angles count 0x20000 to the full turn.
 */
#include "TankDamage.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Impacts.h"
#include "engine/host/Views.h"
#include "engine/scape/Markers.h"
#include "engine/scape/ScapeNeighbours.h"
#include "engine/scape/UnitActors.h"

namespace {

constexpr int32_t kOne = 0x10000;
// Callers pass exactly this value when they have no impact cosine. vxComputePenetration compares
// it with ==, which works because the float holds -10000 exactly.
constexpr float kNoCosine = -10000.0f;
constexpr int kCommander = 5;

}  // namespace

// The index is the component number found as a byte in the damage picture, so entries must keep
// their order. The name of the end entry is no readable pointer; loops and lookups must stop at
// kDamageComponents.
const vxDamageComponentEntry vxDamageComponent[kDamageComponents + 1] = {
    {"!Background", 0},          {"/Driver", 10 * kOne},        {"/Radio OP", 10 * kOne},
    {"/Gunner", 10 * kOne},      {"/Loader", 10 * kOne},        {"/Commander", 10 * kOne},
    {"/Gear Box", 80 * kOne},    {"/Left Gear", 60 * kOne},     {"/Right Gear", 60 * kOne},
    {"/Panel Driver", 10 * kOne}, {"/Compass", 5 * kOne},       {"/Radio Sender", 10 * kOne},
    {"/Radio Receiver", 10 * kOne}, {"/MG Ammo", 20 * kOne},    {"/Gun Ammo", 20 * kOne},
    {"/Bow MG", 25 * kOne},      {"/Turret MG", 25 * kOne},     {"/Main Gun", 80 * kOne},
    {"/G-Scope", 5 * kOne},      {"/G-Instruments", 5 * kOne},  {"/T-Traverse", 30 * kOne},
    {"/Batteries", 75 * kOne},   {"/Engine", 120 * kOne},       {"/Fuel", 20 * kOne},
    {"/Water", 75 * kOne},       {"/Cooling Fans", 60 * kOne},  {"/Muffler", 45 * kOne},
    {"/Left Track", 45 * kOne},  {"/Right Track", 45 * kOne},   {"/Left Wheels", 100 * kOne},
    {"/Right Wheels", 100 * kOne}, {"!Outlines", 0},            {"/Cargo", 45 * kOne},
    {reinterpret_cast<const char*>(0x7FFFFFFF), 0}};

const char* const vxHullSideName[4] = {"HINTEN", "VORNE", "LINKS", "RECHTS"};

// Shared by the whole module and not kept per vehicle, so marks left from one target would show up
// in the next report unless cleared first.
uint32_t vxNewlyDamaged[2] = {0, 0};

namespace {

// ---------------------------------------------------------------- services

int32_t product(int64_t a, int64_t b) { return static_cast<int32_t>((a * b) >> 16); }

// Sum of the squared >>shift differences as 16.16 products.
int32_t squaredDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int shift) {
  // The differences are widened to 64 bits before subtracting, so distant points cannot overflow.
  // With shift 4, a distance of 10 units (655360) becomes 40960, whose 16.16 square is 25600.
  const int64_t dx = (int64_t{x1} - x0) >> shift, dy = (int64_t{y1} - y0) >> shift;
  const int64_t sum = ((dx * dx) >> 16) + ((dy * dy) >> 16);
  // Very long distances saturate instead of wrapping negative, which keeps the nearest-crossing
  // comparisons valid.
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

bool realism(int flag) { return engineScenario.realismSettings[flag] != 0; }
bool debugSwitch() { return engineHost.options.debug; }

void debugText(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void debugText(int x, int y, const char* format, ...) {
  // Without a registered text hook the function leaves before any formatting is done.
  if (!scapeNeighbours.debugText) return;
  char text[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  scapeNeighbours.debugText(x, y, text);
}

void postLogMessage(const char* text) {
  using SendLogMessage = int (*)(int, const char*, ...);
  // The function is looked up by name on each call, and nothing is sent if the lookup fails. The
  // "%s" keeps percent signs in the text from being read as a format.
  if (auto send = vxAIFunction<SendLogMessage>("_SendLogMessage")) send(15, "%s", text);
}

void shotHit(int target, int shooter) {
  using ShotHit = int (*)(int, int);
  if (auto hit = vxAIFunction<ShotHit>("_ShotHit")) hit(target, shooter);
}

int unitOf(const ScapeActor* actor) { return actor ? vxActorUnitIndex(actor) : -1; }

// The unit >= 0 test keeps an actor without a unit (-1) from matching a vxPlayerUnit that is
// itself negative.
bool isPlayerActor(const ScapeActor* actor) {
  const int unit = unitOf(actor);
  return actor && actor->owner && unit >= 0 && unit == vxPlayerUnit;
}

bool inVehicleList(ScapeActor* actor) {
  if (!scapeNeighbours.frameVehicles) return false;
  ScapeActor* actors[64];
  // The returned count is limited to 0..64 so that the search stays inside the array whatever the
  // hook answers.
  const int32_t n = std::min(scapeNeighbours.frameVehicles(actors, 64), 64);
  return std::find(actors, actors + std::max(n, 0), actor) != actors + std::max(n, 0);
}

void clearNewlyDamaged() { vxNewlyDamaged[0] = vxNewlyDamaged[1] = 0; }
// Component 40 sets bit 8 of word 1. The & 1 keeps the index within the two words.
void markDamaged(int c) { vxNewlyDamaged[(c >> 5) & 1] |= 1u << (c & 31); }

// The state the unit record holds for a component and has not yet applied.
int pendingState(int unit, int c) {
  const TUnit* u = vxUnitRecord(unit);
  if (!u || c < 0 || c >= 48) return 0;
  // Each component has two bits, sixteen components to a word: component 20 sits in word 1 at bits
  // 8 and 9. Numbers from 48 up have no pending state and read as 0.
  return static_cast<int>((u->PendingDamage[c / 16] >> (2 * (c % 16))) & 3u);
}

// A component's new state; a weaker hit never lowers a state not yet applied.
void damageComponent(int unit, int state, int c) {
  if (c < 0 || c >= 64) return;
  markDamaged(c);
  // Taking the larger of the two states means that a grade 1 hit after a pending grade 3 writes 3
  // again, so the order of hits within one update does not matter.
  vxSetComponentDamage(unit, std::max(state, pendingState(unit, c)), c);
}

void picture(const ScapeActor* actor, const uint8_t** bytes, int32_t* width, int32_t* height) {
  const ActorLocalData* d = vxActorLocalData(actor);
  *bytes = d ? d->picture.get() : nullptr;
  *width = d ? d->pictureWidth : 0;
  *height = d ? d->pictureHeight : 0;
  // The picture holds three views side by side, so fewer than three columns leave no pixel per
  // view. A null pointer is the one sign of "no picture" that callers test.
  if (*width < 3 || *height < 1) *bytes = nullptr;
}

ActorPart* hullPart(ScapeActor* actor) { return actor && actor->parts ? actor->parts.get() : nullptr; }

ActorPart* turretPart(ScapeActor* actor) {
  // A registered hook replaces the built-in chain search entirely. Either way the first part of
  // the chain is used, and null means the vehicle has no such part.
  if (scapeNeighbours.findPartChain) return scapeNeighbours.findPartChain(actor, 4);
  ActorPart* chain[kMaxPartChain];
  return vxFindPartChain(actor, 4, chain) > 0 ? chain[0] : nullptr;
}

// The four sides: corners from and to, lower and upper edge corners.
struct SideCorners {
  int from, to, lowFrom, lowTo, highFrom, highTo;
};
// Rows follow HullSide. Percentages along a side count from its "from" corner, so the left and
// right rows start at their front corners (2 and 3); vxDamagePicturePoint relies on that
// direction. Each upper corner is the lower one plus 4.
constexpr SideCorners kSides[4] = {
    {0, 1, 0, 1, 4, 5}, {2, 3, 2, 3, 6, 7}, {2, 0, 2, 0, 6, 4}, {3, 1, 3, 1, 7, 5}};

// Direction from corner 2 to corner 0, along the left side. Subtracting it from the shell's
// direction makes the hit angle relative to the part, whichever way it is turned.
int32_t hullAxisAngle(const ActorPart* part) {
  return vxAngleOf(part->hitBox[2].x, part->hitBox[2].y, part->hitBox[0].x, part->hitBox[0].y);
}

int32_t intoTurn(int64_t a) {
  // The remainder keeps the sign of a negative angle, hence the correction: -0x4000 becomes
  // 0x1C000. vxComputePenetration needs its angle in this range to pick the sector.
  a %= 0x20000;
  if (a < 0) a += 0x20000;
  return static_cast<int32_t>(a);
}

// The last part of the shell path, shortened by a power of two when long.
FixVector segmentStart(const FixVector& p0, const FixVector& p1, bool withZ) {
  int32_t d[3] = {p1.x - p0.x, p1.y - p0.y, withZ ? p1.z - p0.z : 0};
  const int64_t m = std::max({std::llabs(d[0]), std::llabs(d[1]), std::llabs(d[2])});
  // The shift depends on the largest difference, with limits at 120, 240, 480 and 960 units. A
  // path of 300 units is shifted by 2 and keeps its last 75. The end point p1 never moves.
  const int shift = m > 0x3C00000 ? 4 : m > 0x1E00000 ? 3 : m > 0xF00000 ? 2 : m > 0x780000 ? 1 : 0;
  for (int32_t& v : d) v >>= shift;
  return FixVector{p1.x - d[0], p1.y - d[1], withZ ? p1.z - d[2] : p0.z};
}

int32_t shellRange(const FixVector& s, const FixVector& p1) {
  return 10 * vxFixSqrt(squaredDistance(s.x, s.y, p1.x, p1.y, 6));
}

// The hits of a penetrating shell from one picture point to another.
void traceBetween(ScapeActor* target, const PicturePoint& e0, const PicturePoint& e1, int32_t penetration) {
  // A null base means that the vehicle has no picture, so nothing is traced. View and stride come
  // from e0 alone, so both points must belong to the same level.
  if (e0.base) vxTraceDamagePicture(target, e0.x, e0.y, e1.x, e1.y, e0.base, e0.stride, penetration);
}

// The commander looking out of the open hatch of the player's vehicle, when
// an outside view shows him; the direct hit also tests his crew's skill.
void exposedCommander(ScapeActor* target, bool skillTest) {
  if (!isPlayerActor(target) || !vxAmmoIsHeOrMg() || !vxHatchOpen()) return;
  // Higher skill protects him: at skill 90 a draw has to fall below 20 for the hit to go on.
  if (skillTest && vxRandom(100) >= static_cast<uint32_t>(110 - vxCrewSkill(0, 0))) return;
  if (realism(50) || !vxIsOutsideView()) return;
  const int unit = unitOf(target);
  damageComponent(unit, 1, kCommander);
  vxSendObjectHit(unit, 1);
}

int32_t clampPercent(int32_t p) { return p >= 100 ? 99 : p <= 0 ? 0 : p; }
int32_t draw(uint32_t n) { return static_cast<int32_t>(vxRandom(n)); }

}  // namespace

// ---------------------------------------------------------------- geometry

int32_t vxAngleOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  // Steep lines, and two equal points, get an exact quarter turn, which also keeps the divisions
  // below away from dx == 0. Increasing y gives 0x18000, so angles run against the y axis.
  if (dx == 0 || std::llabs(dy / dx) > 0x4000) return dy > 0 ? 0x18000 : 0x8000;
  double result;
  if (dx > 0) {
    const int64_t q = (-dy * 65536) / dx;
    // The factor is 65536 / pi, making a half turn 0x10000. A step of (1, 1) gives atan(-1), about
    // -0x4000, which the final correction turns into about 0x1C000.
    result = std::atan(static_cast<double>(q) / 65536.0) * 20860.7567;
  } else {
    const int64_t q = (dy * 65536) / -dx;
    // The arctangent covers only half the circle; directions with negative dx lie half a turn
    // further on.
    result = (std::atan(static_cast<double>(q) / 65536.0) + 3.141592654) * 20860.7567;
  }
  int32_t a = static_cast<int32_t>(result);
  if (a < 0) a += 0x20000;
  return a;
}

void vxLineCoefficients(double x0, double y0, double x1, double y1, double* slope, double* intercept) {
  // Lines spanning less than 0.05 units in x count as vertical and get the marker slope, avoiding
  // a division by almost zero. Their intercept carries no meaning, so users must check for the
  // marker before computing with it.
  if (std::fabs(x1 - x0) >= 0.05) {
    *slope = (y1 - y0) / (x1 - x0);
    *intercept = y0 - x0 * *slope;
  } else {
    *slope = kVerticalSlope;
    *intercept = 0.0;
  }
}

bool vxLineIntersection(const FixVector& a0, const FixVector& a1, const FixVector& b0, const FixVector& b1,
                        FixVector* out) {
  auto world = [](int32_t v) { return v / 65536.0; };
  double mA, cA, mB, cB;
  vxLineCoefficients(world(a0.x), world(a0.y), world(a1.x), world(a1.y), &mA, &cA);
  vxLineCoefficients(world(b0.x), world(b0.y), world(b1.x), world(b1.y), &mB, &cB);
  // Exact comparison is right here, because vxLineCoefficients stores the marker unchanged.
  const bool verticalA = mA == kVerticalSlope, verticalB = mB == kVerticalSlope;
  // Vertical lines less than one unit apart count as the same line. There is no single crossing
  // then, so the end of b nearer to a1 is taken.
  if (verticalA && verticalB && std::llabs(int64_t{b0.x} - a0.x) < kOne) {
    *out = std::llabs(int64_t{b0.y} - a1.y) <= std::llabs(int64_t{b1.y} - a1.y) ? b0 : b1;
    return true;
  }
  // Two vertical lines apart share the marker's intercept 0; they never meet.
  if (verticalA && verticalB) return false;
  // Nearly parallel lines would divide by almost zero below. They count as one line if their
  // intercepts differ by less than 1, again giving the end of b nearer to a1, and otherwise as not
  // meeting.
  if (std::fabs(mA - mB) < 0.01) {
    if (std::fabs(cA - cB) >= 1.0) return false;
    const int32_t d0 = squaredDistance(b0.x, b0.y, a1.x, a1.y, 4), d1 = squaredDistance(b1.x, b1.y, a1.x, a1.y, 4);
    *out = d0 <= d1 ? b0 : b1;
    return true;
  }
  double x, y;
  // A vertical line's slope and intercept are markers, so its x is read from its own point and y
  // comes from the other line.
  if (verticalB) {
    x = world(b0.x);
    y = mA * x + cA;
  } else if (verticalA) {
    x = world(a0.x);
    y = mB * x + cB;
  } else {
    x = (cB - cA) / (mA - mB);
    y = mB * x + cB;
  }
  // Lines that are almost parallel can meet far outside the 16.16 range: slopes 0.01 apart with
  // intercepts 1000 apart meet at x = 100000. Converting such a value unclamped would be
  // undefined.
  auto fixed = [](double v) {
    return static_cast<int32_t>(std::clamp(v * 65536.0, double(INT32_MIN), double(INT32_MAX)));
  };
  *out = FixVector{fixed(x), fixed(y), 0};
  return true;
}

bool vxPointInRanges(const FixVector& p, const FixVector& a0, const FixVector& a1, const FixVector& b0,
                     const FixVector& b1) {
  auto within = [](int32_t v, int32_t e0, int32_t e1) {
    // An axis on which both ends are equal is not tested, since a rounded crossing would rarely
    // match that one value exactly. The other ranges still bound the point.
    return e0 == e1 || (v >= std::min(e0, e1) && v <= std::max(e0, e1));
  };
  return within(p.x, a0.x, a1.x) && within(p.y, a0.y, a1.y) && within(p.x, b0.x, b1.x) && within(p.y, b0.y, b1.y);
}

bool vxSegmentCrossesSide(const FixVector& a0, const FixVector& a1, const FixVector& side0, const FixVector& side1,
                          FixVector* out) {
  // The crossing has to lie on the shell's segment as well as on the side; this finds where a
  // shell came in.
  return vxLineIntersection(a0, a1, side0, side1, out) && vxPointInRanges(*out, a0, a1, side0, side1);
}

bool vxLineCrossesSide(const FixVector& a0, const FixVector& a1, const FixVector& side0, const FixVector& side1,
                       FixVector* out) {
  // Passing the side twice leaves the shell's line unbounded, so a crossing beyond the segment's
  // end still counts. The exit side needs this, as the segment may end inside the box.
  return vxLineIntersection(a0, a1, side0, side1, out) && vxPointInRanges(*out, side0, side1, side0, side1);
}

int32_t vxSideFraction(const FixVector& start, const FixVector& end, const FixVector& point) {
  // Dividing the squared length by 100 first avoids overflow later. For a side of 10 units it is
  // 25600 / 100 = 256, and a point halfway gives 6400 / 256 = 25, not 50, because the ratio is
  // squared.
  int32_t length = squaredDistance(start.x, start.y, end.x, end.y, 4) / 100;
  // The minimum keeps very short sides from dividing by zero. Truncation can still carry the
  // result a little above 100, so vxDamagePicturePoint clamps it.
  if (length >= 0 && length < 16) length = 16;
  if (length < 0 && length > -16) length = -16;
  return squaredDistance(start.x, start.y, point.x, point.y, 4) / length;
}

int32_t vxPathHeightAt(const FixVector& from, const FixVector& to, const FixVector& point) {
  const double whole = std::hypot((to.x - double(from.x)) / 65536.0, (to.y - double(from.y)) / 65536.0);
  const double part = std::hypot((point.x - double(from.x)) / 65536.0, (point.y - double(from.y)) / 65536.0);
  double dz = (to.z - double(from.z)) / 65536.0;
  // The height difference is scaled by the share of the path covered: a rise of 20 over 100 units
  // gives 5 after 25. Paths of 10 units or less are not scaled and return the end height.
  if (whole > 10.0) dz *= part / whole;
  return static_cast<int32_t>(dz * 65536.0) + from.z;
}

int32_t vxDistanceSquared(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return squaredDistance(x0, y0, x1, y1, 4);
}

int32_t vxHitHeight(int32_t f, int32_t z, int32_t la, int32_t lb, int32_t ua, int32_t ub, int32_t* low,
                    int32_t* high) {
  const int32_t zl = static_cast<int32_t>(la + (int64_t{lb} - la) * f / 100);
  const int32_t zu = static_cast<int32_t>(ua + (int64_t{ub} - ua) * f / 100);
  if (low) *low = zl;
  if (high) *high = zu;
  debugText(240, 100, " LOWZ:%f HIGHZ:%f SOLL:%f ", zl / 65536.0, zu / 65536.0, z / 65536.0);
  // Both edges belong to the side. -1 is kept apart from 0, which is a valid hit right at the
  // lower edge.
  if (z < zl || z > zu) return -1;
  // Edges closer than 100 raw units would divide by zero: one unit per percent then.
  const int64_t step = std::max<int64_t>((int64_t{zu} - zl) / 100, 1);
  // With edges at 0 and 2 units the step is 1310, so a height of 1 unit gives 65536 / 1310 = 50.
  // The cap is needed because the truncated step can push the top past 100.
  return static_cast<int32_t>(std::min<int64_t>((int64_t{z} - zl) / step, 100));
}

// ---------------------------------------------------------------- penetration

int32_t vxComputePenetration(ScapeActor* target, int32_t s, int32_t a, int32_t r, ScapeActor* shooter, float u) {
  // Each sector is a quarter turn centred on an axis, and o is the distance from that axis, at
  // most 0x4000 (45 degrees). An angle of 0x1E000 falls in sector 3 with o = 0x2000, or 22.5
  // degrees.
  int sector;
  int32_t o;
  if (a < 0x4000 || a > 0x1C000) {
    sector = 3;
    o = a <= 0x10000 ? a : 0x20000 - a;
  } else if (a < 0xC000) {
    sector = 2;
    o = std::abs(0x8000 - a);
  } else if (a < 0x14000) {
    sector = 0;
    o = std::abs(0x10000 - a);
  } else {
    sector = 1;
    o = std::abs(0x18000 - a);
  }
  const int32_t p = vxPenetrationAtRange(r);
  int32_t e;
  if (u == kNoCosine) {
    e = product(p, vxFixCos(o));
  } else {
    // A cosine a hair outside [-1, 1] from rounding must not make acos NaN.
    const double c = std::clamp(static_cast<double>(u), -1.0, 1.0);
    // The angle is folded into 0 to 90 degrees and from here on serves only the debug line.
    // Penetration uses the size of the cosine, so the sign of the surface direction does not
    // matter.
    double g = 180.0 - std::acos(c) * 57.29577;
    if (g > 90.0) g = 180.0 - g;
    if (g < -90.0) g = -180.0 - g;
    o = static_cast<int32_t>(g / 180.0 * 65536.0);
    e = product(p, static_cast<int32_t>(std::fabs(c) * 65536.0));
  }
  // Oblique hits keep at least half of the penetration: with p = 100 and a cosine of 0.2 the 20 is
  // raised to 50.
  if (e < p / 2) e = p / 2;
  const int unit = unitOf(target);
  int32_t armour = vxUnitArmour(unit, s, sector);
  // Above 10 raw units every range drawn below is at least 1. Armour of 50 units varies from 50 to
  // 55 with flag A, from 37.5 to 50 with flag B and from 45 to 55 otherwise.
  if (armour > 10) {
    if (vxUnitTypeFlagA(unit)) armour += draw(armour / 10);
    else if (vxUnitTypeFlagB(unit)) armour -= draw(armour / 4);
    else armour += armour / 10 - draw(2 * (armour / 10));
  }
  if (debugSwitch() && shooter && isPlayerActor(shooter)) {
    char text[160];
    std::snprintf(text, sizeof text, " Struct:%d Angle:%3.0f Dist:%3.0f Pene:%3.0f Pene2:%3.0f Armor:%3.0f  ", s,
                  o / 65536.0 * 180.0, r / 65536.0, p / 65536.0, e / 65536.0, armour / 65536.0);
    postLogMessage(text);
  }
  // The result is what is left to spend on components. Penetration that merely equals the armour
  // gives 0, which callers treat as stopped.
  return e >= armour ? e - armour : 0;
}

// ---------------------------------------------------------------- damage picture

PicturePoint vxDamagePicturePoint(ScapeActor* target, int32_t level, int32_t side, int32_t percent) {
  const uint8_t* bytes;
  int32_t w, h;
  picture(target, &bytes, &w, &h);
  if (!bytes) return PicturePoint{};
  // e and g are the last column and row of one view, so 100 percent still addresses a valid pixel.
  const int32_t e = w / 3 - 1, g = h - 1, p = std::clamp(percent, 0, 100);
  PicturePoint out;
  // The rear is the top row and the front the bottom one. Side percentages start at the front, so
  // y runs upwards: with 64 rows, 25 percent on the left is row 63 - 15 = 48.
  switch (side) {
    case kSideRear: out.x = e * p / 100, out.y = 0; break;
    case kSideFront: out.x = e * p / 100, out.y = g; break;
    case kSideLeft: out.x = 0, out.y = g - g * p / 100; break;
    default: out.x = e, out.y = g - g * p / 100; break;
  }
  // The level selects one of the three views by a column offset. The stride stays the full picture
  // width, since the rows of the views are interleaved.
  out.base = bytes + std::clamp(level, 0, 2) * (w / 3);
  out.stride = w;
  return out;
}

int32_t vxHitComponent(ScapeActor* target, int32_t c, int32_t* remaining) {
  const int32_t strength = c >= 0 && c < kDamageComponents ? vxDamageComponent[c].strength : 0;
  const int32_t r = *remaining;
  // At strength 10, a remainder of 12 gives grade 3 and leaves 2, 7 gives grade 2 and leaves -3,
  // and 4 gives grade 1. The remainder may go negative; components met after that still receive
  // grade 1.
  const int32_t grade = r > strength ? 3 : r > (strength >> 1) ? 2 : 1;
  *remaining = r - strength;
  damageComponent(unitOf(target), grade, c);
  return grade;
}

void vxTraceDamagePicture(ScapeActor* target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* view,
                          int32_t stride, int32_t penetration) {
  const uint8_t* bytes;
  int32_t w, h;
  picture(target, &bytes, &w, &h);
  if (!view || !bytes) return;
  float dx = static_cast<float>(x1 - x0), dy = static_cast<float>(y1 - y0);
  float length = std::sqrt(dx * dx + dy * dy);
  if (length <= 1.0f) {
    // A path of at most one pixel is sampled exactly once, at its start, because the loop runs for
    // t = 0 only.
    length = 0.5f;
  } else {
    dx /= length;
    dy /= length;
  }
  debugText(640, 16, " DAM x,y %d %d ", w, h);
  int32_t remaining = penetration;
  int run = -1, count = 0, runs = 0;
  // Charges a whole run of equal pixels once, however long it is. With 135 units left, runs of 0,
  // 22 and 23 cost nothing for the background, give /Engine grade 3 and leave 15, then give /Fuel
  // grade 2. A component met again after a gap is charged again.
  auto hitRun = [&] {
    if (run < 0) return;
    ++runs;
    // Values past the component table mark nothing.
    if (run < kDamageComponents) vxHitComponent(target, run, &remaining);
    debugText(640, 16 * (runs + 1), " NR:%d CNT:%d ", run, count);
  };
  for (int32_t t = 0; static_cast<float>(t) < length; ++t) {
    // x is limited to the width of one view, not of the picture, so that the path cannot stray
    // into the neighbouring level.
    const int32_t x = std::clamp(static_cast<int32_t>(static_cast<float>(x0) + static_cast<float>(t) * dx), 0, w / 3 - 1);
    const int32_t y = std::clamp(static_cast<int32_t>(static_cast<float>(y0) + static_cast<float>(t) * dy), 0, h - 1);
    const int value = view[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)];
    if (value != run) {
      hitRun();
      run = value;
      count = 0;
    }
    ++count;
  }
  // A run is settled when the value changes, so the last one needs this call; without it the
  // component at the path's end would stay undamaged.
  hitRun();
}

std::string vxReportDamagedComponents(ScapeActor* target) {
  ActorLocalData* d = vxActorLocalData(target);
  std::string text;
  for (int c = 0; c < 64; ++c) {
    const uint32_t bit = 1u << (c & 31);
    if (!(vxNewlyDamaged[c >> 5] & bit)) continue;
    if (d) {
      // Each vehicle remembers what was named before, so repeated hits on a component are reported
      // once. An actor without local data has no such memory and gets every marked component
      // named.
      if (d->reportedComponents[c >> 5] & bit) continue;
      d->reportedComponents[c >> 5] |= bit;
    }
    if (c >= kDamageComponents || vxDamageComponent[c].name[0] == '!') continue;
    if (text.size() < 100) text += vxDamageComponent[c].name;
  }
  if (text.size() > 255) text.resize(255);
  if (debugSwitch() && !text.empty()) postLogMessage(text.c_str());
  return text;
}

// Writes state 1, or a higher pending one. The mark is added to those already in vxNewlyDamaged,
// because nothing is cleared here.
void vxDestroyComponent(ScapeActor* actor, int32_t c) { damageComponent(unitOf(actor), 1, c); }

// ---------------------------------------------------------------- shells against the hull

SideCrossing vxHullSideHit(int32_t entry, const FixVector& s, const FixVector& p1, const ActorPart* part) {
  SideCrossing best;
  int32_t bestDistance = INT32_MAX;
  const FixVector* c = part->hitBox;
  for (int k = 0; k < 4; ++k) {
    if (k == entry) continue;
    const SideCorners& side = kSides[k];
    FixVector x;
    if (!vxLineCrossesSide(s, p1, c[side.from], c[side.to], &x)) continue;
    // Distance is measured to the segment's end p1; on a tie the side with the lower number stays.
    const int32_t distance = squaredDistance(x.x, x.y, p1.x, p1.y, 4);
    if (distance >= bestDistance) continue;
    bestDistance = distance;
    best.side = k;
    best.fraction = vxSideFraction(c[side.from], c[side.to], x);
    best.x = x.x;
    best.y = x.y;
    // Only the edge heights are wanted here, so the returned percentage is ignored and an exit
    // above or below the side still counts.
    vxHitHeight(best.fraction, p1.z, c[side.lowFrom].z, c[side.lowTo].z, c[side.highFrom].z, c[side.highTo].z,
                &best.low, &best.high);
  }
  if (best.side < 0) {
    // A degenerate box: leave through the opposite side at the same place.
    best.side = entry ^ 1;
    return best;
  }
  debugText(240, 120, " %s %f %f - LOWZ:%f HIGHZ:%f REALZ:%f ", vxHullSideName[best.side], best.x / 65536.0,
            best.y / 65536.0, best.low / 65536.0, best.high / 65536.0,
            vxPathHeightAt(s, p1, FixVector{best.x, best.y, 0}) / 65536.0);
  return best;
}

int32_t vxResolveShot(ScapeActor* target, const FixVector& p0, const FixVector& p1, const ActorPart* part,
                      int32_t turret, int32_t mode, ScapeActor* shooter, float u) {
  if (!part) return 0;
  const FixVector s = segmentStart(p0, p1, true);
  const FixVector* c = part->hitBox;
  int entry = -1;
  int32_t bestDistance = INT32_MAX, f = 0, h = -1, zl = 0, zu = 0;
  FixVector crossing{};
  for (int k = 0; k < 4; ++k) {
    const SideCorners& side = kSides[k];
    FixVector x;
    // Several sides may be crossed; the one nearest to p1 wins, and its fraction and height
    // replace the earlier ones. The height tested is that of p1, not of the crossing.
    if (!vxSegmentCrossesSide(s, p1, c[side.from], c[side.to], &x)) continue;
    const int32_t distance = squaredDistance(x.x, x.y, p1.x, p1.y, 4);
    if (distance >= bestDistance) continue;
    bestDistance = distance;
    entry = k;
    crossing = x;
    f = vxSideFraction(c[side.from], c[side.to], x);
    h = vxHitHeight(f, p1.z, c[side.lowFrom].z, c[side.lowTo].z, c[side.highFrom].z, c[side.highTo].z, &zl, &zu);
  }
  if (entry < 0) return 0;
  const SideCrossing exit = vxHullSideHit(entry, s, p1, part);
  const int32_t a = intoTurn(int64_t{vxAngleOf(s.x, s.y, p1.x, p1.y)} - hullAxisAngle(part));
  debugText(240, 60, " %s %f %f ", vxHullSideName[entry], crossing.x / 65536.0, crossing.y / 65536.0);
  debugText(240, 80, " SHOOT:%f  DIST:%d HIGHFLAG:%d", a / 65536.0 * 180.0, f, h);
  // A shell passing above or below the side is a miss. Returning 0 lets vxDamageTank go on to the
  // next part.
  if (h == -1) return 0;
  int32_t level = 2;
  if (!turret) {
    // The hull divides into a lower view 0 and an upper view 1, at half height on rear and front
    // and at two thirds on the flanks. With edges at 0 and 3 units the split is at 1.5 or 2. The
    // turret uses view 2.
    const int64_t split = entry <= kSideFront ? zl + (int64_t{zu} - zl) / 2 : zl + 2 * (int64_t{zu} - zl) / 3;
    level = p1.z >= split ? 1 : 0;
  }
  if (mode != 1) return kHitEvaluated | h;
  const PicturePoint e0 = vxDamagePicturePoint(target, level, entry, f);
  const PicturePoint e1 = vxDamagePicturePoint(target, level, exit.side, exit.fraction);
  // Cleared before the armour test, so that a stopped shell leaves no marks of an earlier hit for
  // the report.
  clearNewlyDamaged();
  const int32_t r = shellRange(s, p1);
  const int32_t remaining = vxComputePenetration(target, level, a, r, shooter, u);
  // 1 means struck but not penetrated, distinct from 0 for a miss and from results carrying
  // kHitEvaluated.
  if (remaining <= 0) return 1;
  traceBetween(target, e0, e1, remaining);
  debugText(120, 0, "OKAY : %f PD: %f HA: %d - %d %d - %d %d ", r / 65536.0, remaining / 65536.0, level, e0.x, e0.y,
            e1.x, e1.y);
  return kHitEvaluated | h;
}

int32_t vxResolveShotAlt(ScapeActor* target, const FixVector& p0, const FixVector& p1, const ActorPart* part,
                         int32_t mode, ScapeActor* shooter, float u) {
  if (!part) return 0;
  const FixVector s = segmentStart(p0, p1, false);
  const int32_t a = intoTurn(int64_t{vxAngleOf(s.x, s.y, p1.x, p1.y)} - hullAxisAngle(part));
  if (mode != 1) return kHitEvaluated | 1;
  // No crossing is known here, so the path is fixed: the diagonal of view 0, from the start of the
  // rear row to the end of the front row.
  const PicturePoint e0 = vxDamagePicturePoint(target, 0, kSideRear, 0);
  const PicturePoint e1 = vxDamagePicturePoint(target, 0, kSideFront, 100);
  clearNewlyDamaged();
  const int32_t remaining = vxComputePenetration(target, 0, a, shellRange(s, p1), shooter, u);
  if (remaining <= 0) return 1;
  traceBetween(target, e0, e1, remaining);
  return kHitEvaluated | 1;
}

// ---------------------------------------------------------------- entry points

int32_t vxDamageTank(const FixVector* p0, const FixVector* p1, ScapeActor* target, int32_t mode, ScapeActor* shooter,
                     int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, float u) {
  vxSetWeaponClass(1);
  if (!target || !p0 || !p1) return 0;
  if (realism(15) && isPlayerActor(target)) return 0;
  const int unit = unitOf(target), from = unitOf(shooter);
  // This kind skips box tests, armour and picture; the hit is reported and answered with 1.
  if (vxUnitTypeKind(unit) == 11) {
    shotHit(unit, from);
    vxSetWeaponClass(0);
    vxSendObjectHit(unit, 1);
    return 1;
  }
  ActorPart* hull = hullPart(target);
  int32_t hit = vxResolveShot(target, *p0, *p1, hull, 0, mode, shooter, u);
  debugText(0, 540, "HIT:%d", hit);
  // The turret is tried only when the hull was missed. A hull hit that the armour stopped returns
  // 1 and ends the search.
  if (hit == 0) {
    debugText(0, 540, "DOHIT");
    if (ActorPart* turret = turretPart(target)) hit = vxResolveShot(target, *p0, *p1, turret, 1, mode, shooter, u);
  }
  if (hit == 0) {
    hit = vxResolveShotAlt(target, *p0, *p1, hull, mode, shooter, u);
    if (hit == 0) {
      vxAddToLog("vxDamageTank", "No DamagePic applied");
      // A result other than 0 makes the hit reports and the reaction below run even though no
      // picture was applied.
      hit = kHitEvaluated;
    }
  }
  if (hit != 0 && mode == 1 && unit >= 0) {
    shotHit(unit, from);
    // A stopped shell (1) is reported to _ShotHit but sends no object hit and leaves the weapon
    // class at 1.
    if (hit != 1) {
      vxSetWeaponClass(0);
      vxSendObjectHit(unit, 1);
    }
    // Must come before the report, so that the commander's mark is included in it.
    exposedCommander(target, false);
    vxReportDamagedComponents(target);
  }
  if (hit != 0) vxNeighbour(hostNeighbours.vehicles.hitReaction, target, shooter, tileX, tileY, subX, subY);
  return hit;
}

void vxApplyDirectHit(ScapeActor* shooter, vxMovingObject*, ScapeActor* target, vxMovingObject* targetObject) {
  vxSetWeaponClass(0);
  const int unit = unitOf(target), from = unitOf(shooter);
  shotHit(unit, from);
  if (!target || (realism(15) && isPlayerActor(target))) return;
  const ActorLocalData* ts = vxActorLocalData(target);
  const ActorLocalData* ss = vxActorLocalData(shooter);
  const int32_t dx = (ts ? ts->unitX : 0) - (ss ? ss->unitX : 0);
  const int32_t dy = (ts ? ts->unitY : 0) - (ss ? ss->unitY : 0);
  if (!targetObject) targetObject = vxMovingObjectOfActor(target);
  const int32_t heading = targetObject ? targetObject->c : 0;
  // The bearing relative to the target's heading is spread by up to 3000 either way, about 8
  // degrees, so repeated shots take different paths.
  int32_t a = vxFixAtan2(dx, dy) - heading + draw(6000) - 3000;
  a = intoTurn(a);
  const int64_t sum = ((int64_t{dx} * dx) >> 16) + ((int64_t{dy} * dy) >> 16);
  const int32_t range = 10 * vxFixSqrt(static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)));
  const int32_t level = draw(2) != 0 ? 1 : 2;
  const int32_t remaining = vxComputePenetration(target, level, a, range, shooter, kNoCosine);
  if (remaining <= 0) {
    vxSetWeaponClass(1);
    return;
  }
  int32_t entry, exit, p;
  // A quarter turn is 0x8000 wide, and dividing by 327 maps it to about 0 to 100 percent. An angle
  // of 0x8000 gives 16384 / 327 = 50, which the draw moves to between 40 and 59.
  if (a >= 0x4000 && a < 0xC000) {
    entry = kSideRight, exit = kSideLeft;
    p = clampPercent((a - 0x4000) / 327 + draw(20) - 10);
  } else if (a >= 0xC000 && a < 0x14000) {
    entry = kSideFront, exit = kSideRear;
    p = clampPercent((a - 0xC000) / 327 + draw(20) - 10);
  } else if (a >= 0x14000 && a < 0x1C000) {
    entry = kSideLeft, exit = kSideRight;
    p = 99 - clampPercent((a - 0x14000) / 327 + draw(20) - 10);
  } else {
    entry = kSideRear, exit = kSideFront;
    // This quarter spans the zero angle, so small angles are moved up one turn to make it
    // continuous: 0x1000 becomes 0x21000 and gives 20480 / 327 = 62 before mirroring.
    if (a < 0x10000) a += 0x20000;
    p = 99 - clampPercent((a - 0x1C000) / 327 + draw(20) - 10);
  }
  // Opposite sides count in the same direction, so the mirrored percentage sends the path roughly
  // through the middle of the view. An entry at 30 leaves between 59 and 78.
  const int32_t q = clampPercent(99 - p + draw(20) - 10);
  debugText(640, 160, "HH %d - %d  %d - %d %d ", level, entry, p, exit, q);
  const PicturePoint e0 = vxDamagePicturePoint(target, level, entry, p);
  const PicturePoint e1 = vxDamagePicturePoint(target, level, exit, q);
  debugText(640, 180, "HH %d %d - %d %d  ", e0.x, e0.y, e1.x, e1.y);
  clearNewlyDamaged();
  traceBetween(target, e0, e1, remaining);
  if (unit >= 0) {
    // Sound and effect are played just for vehicles in the current frame's list; damage and
    // messages do not depend on it.
    if (inVehicleList(target)) {
      const int32_t* at = target->position;
      vxNeighbour(hostNeighbours.sound.playEffectAt, 24, at[0], at[1], at[2], 0);
      vxNeighbour(hostNeighbours.scene.spawnEffect, 24, at[0], at[1], at[2]);
    }
    vxSendObjectHit(unit, 1);
    exposedCommander(target, true);
  }
  vxReportDamagedComponents(target);
}

void vxApplyBlastDamage(ScapeActor* actor, int32_t ring) {
  vxSetWeaponClass(1);
  if (!actor || (realism(15) && isPlayerActor(actor))) return;
  clearNewlyDamaged();
  const int unit = unitOf(actor);
  if (isPlayerActor(actor)) {
    const int32_t c = 110 - vxCrewSkill(0, 0);
    if (vxHatchOpen() && draw(100) < c && !realism(50) && vxIsOutsideView()) damageComponent(unit, 1, kCommander);
  }
  const int32_t c = 110 - ((vxCrewSkill(0, 0) + vxCrewSkill(4, 2)) >> 2);
  // Two skills of 80 give c = 110 - 40 = 70. Component damage needs ring 0, but the draw comes
  // first and uses up a random number for outer rings too.
  if (draw(100) < c && ring == 0) {
    const int32_t blast = vxAmmoValueB();
    // Unsigned comparisons: a negative threshold never passes.
    auto passes = [](int32_t threshold) { return vxRandom(10) > static_cast<uint32_t>(threshold); };
    // A larger blast lowers the threshold: 30 gives 5, so draws of 6 to 9 pass. The four
    // components tried are the tracks and wheels, each with its own draw.
    const int32_t k = 15 - blast / 3;
    for (int component : {27, 28, 29, 30})
      if (passes(k)) damageComponent(unit, 1, component);
    const uint32_t armour = static_cast<uint32_t>(vxUnitArmour(unit, 2, 4) / 65536);
    if (static_cast<uint32_t>(vxAmmoValueC()) > armour && passes(25 - blast / 3)) {
      for (int component = 1; component <= 29; ++component)
        if (passes(15 - blast / 3)) damageComponent(unit, 1, component);
    }
  }
  if (unit >= 0) vxSendObjectHit(unit, 1);
  vxReportDamagedComponents(actor);
}

void vxApplyCollisionDamage(ScapeActor* actor) {
  if (!actor || (realism(15) && isPlayerActor(actor))) return;
  clearNewlyDamaged();
  const int unit = unitOf(actor);
  // The range leaves out the crew (1 to 5), and the test below skips 13 and 14, the two ammunition
  // entries. Everything else up to the wheels gets state 1 without any draw.
  for (int component = 6; component <= 30; ++component)
    if (component < 13 || component > 14) damageComponent(unit, 1, component);
  vxSendActorHit(unit);
  vxReportDamagedComponents(actor);
}
