// Positions are 16.16 map cells, path sections are cells as floats, speeds
// km/h and times 1/1024 s: a speed v moves t × v / 36 map units × 63.5 per
// tick along the hull, one cell a second at 36 km/h.
#include "MoveUnits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/combat/Spotting.h"
#include "ai/core/coMyGlobals.h"
#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/units/Collision.h"
#include "ai/units/PathSections.h"
#include "ai/units/WayPoints.h"
#include "ai/world/BlockMaps.h"
#include "ai/world/Language.h"
#include "ai/world/PlayerPlatoon.h"
#include "ai/world/VectorDisplay.h"

namespace {

constexpr const char* kSource = "MoveUnits";
constexpr int kPages = 255;
constexpr int kPageBytes = 256;
constexpr int32_t kSmokeLife = 61440;
constexpr int kSmokeReach = 5;
constexpr uint32_t kThreatAge = 10240;
constexpr float kArcSpeedFactor = 226.19467f;

struct SmokeMark {
  int32_t X, Y, Timer;
};

// The four cells and the 5 x 5 quarter-cells a unit at (x, y) marks.
struct OccupancyArea {
  int cx, cy, nx, ny, qx0, qy0;
  bool operator==(const OccupancyArea&) const = default;
};

// The marks a unit made last, and the write counts of their blocks just
// after: while no block was written since, the marks are all still there.
struct OwnMarks {
  bool valid = false;
  OccupancyArea area{};
  uint8_t value = 0;
  int blocks = 0;
  int block[4] = {};
  uint64_t writes[4] = {};
};

struct MotionState {
  uint8_t* pages = nullptr;  // page p (1..255) at (p - 1) × 256
  bool pageShortageLogged = false;
  SmokeMark smoke[SMOKE_MARKS] = {};
  // Bit k set while mark k runs (its timer above 0): the tick visits only those.
  uint64_t smokeLive[SMOKE_MARKS / 64] = {};
  // Writes to each 4 x 4-cell block's cells and quarter-cells, in the order
  // of the occupancy matrix.
  std::vector<uint64_t> blockWrites;
  OwnMarks lastMarks[MAXUNIT];
};
MotionState g;

void markOverOwn(int32_t x, int32_t y, int unit, int mark, const OccupancyArea& area);

int mapW() { return _mg.MapWidth > 0 ? _mg.MapWidth : 0; }
int mapH() { return _mg.MapHeight > 0 ? _mg.MapHeight : 0; }
int blocksAcross() { return (mapW() + 3) / 4; }

int32_t dtStep() { return _Timing[TIM_STEP]; }

uint32_t distanceOf(int64_t dx, int64_t dy, uint16_t* angle = nullptr) {
  uint32_t len = 0;
  GetAngleAndDistance(static_cast<int32_t>(dx), static_cast<int32_t>(dy), angle, &len);
  return len;
}

uint16_t angleTo(const TUnit& u, int64_t x, int64_t y) {
  uint16_t a = 0;
  distanceOf(x - u.PosX, y - u.PosY, &a);
  return a;
}

int headingError(uint16_t a, uint16_t b) {
  const int e = static_cast<uint16_t>(a - b);
  return e > 32768 ? 65536 - e : e;
}

int turnTime(const UNITCSV* t) { return t && t->TurnTime > 0 ? t->TurnTime : 1; }

// Turns the hull towards a by at most rate, the shorter way.
void turnTowards(TUnit& u, uint16_t a, int32_t rate) {
  const int16_t diff = static_cast<int16_t>(a - u.Heading);
  if (std::abs(diff) <= rate) {
    u.Heading = a;
    return;
  }
  u.Heading = static_cast<uint16_t>(u.Heading + (diff > 0 ? rate : -rate));
  u.Turning = 1;
}

void moveAlongHeading(TUnit& u, int64_t s) {
  u.PosX = static_cast<int32_t>(u.PosX - s * _mg.SinTabB[u.Heading >> 5] / 2);
  u.PosY = static_cast<int32_t>(u.PosY - s * _mg.CosTabB[u.Heading >> 5] / 2);
}

void setCurveCap(TUnit& u, int error) {
  u.CurveSpeed = error <= 16384 ? 4.0f + static_cast<float>(16384 - error) * (u.GroundSpeed - 4.0f) / 16384.0f : 4.0f;
}

TPlatoon* platoonOf(const TUnit& u) { return _Platoon && u.Platoon < MAXPLATOON ? &_Platoon[u.Platoon] : nullptr; }

bool isLeader(const TUnit& u) { return u.PlaceInPlatoon == 0; }

// The platoon's row is done once its leader has arrived (byte 184 asks for it).
void leaderArrived(TUnit& u, bool testRowFlag) {
  TPlatoon* p = platoonOf(u);
  if (!p || !isLeader(u)) return;
  const uint8_t rowFlag = reinterpret_cast<const uint8_t*>(p)[184];
  if (!testRowFlag || rowFlag) p->RowDoneFlag2 = 1;
}

void applySectionEvent(TUnit& u, int flags) {
  if (flags & 0x08) {
    AdvanceWayPoint(&u, WPL_DRIVE);
    if (flags & 0x10) {
      u.ArrivedFlag = 1;
      leaderArrived(u, true);
    }
  }
  if (flags & 0x80) AdvanceWayPoint(&u, WPL_LEADER);
  if (flags & 0x200) AdvanceWayPoint(&u, WPL_FIVE);
}

// ---------------------------------------------------------------- occupancy

uint32_t* blockWord(int qx, int qy) {
  if (!MovingObjMatrix) return nullptr;
  const int bx = qx >> 4, by = qy >> 4;
  if (bx < 0 || by < 0 || bx >= blocksAcross() || by >= (mapH() + 3) / 4) return nullptr;
  return &MovingObjMatrix[by * blocksAcross() + bx];
}

// The write count of the block holding quarter-cell (qx, qy); null outside
// the map. A change of map size starts all counts afresh.
uint64_t* blockWrites(int qx, int qy) {
  const int across = blocksAcross(), down = (mapH() + 3) / 4;
  const int bx = qx >> 4, by = qy >> 4;
  if (bx < 0 || by < 0 || bx >= across || by >= down) return nullptr;
  const size_t blocks = static_cast<size_t>(across) * static_cast<size_t>(down);
  if (g.blockWrites.size() != blocks) {
    g.blockWrites.assign(blocks, 0);
    for (OwnMarks& m : g.lastMarks) m.valid = false;
  }
  return &g.blockWrites[static_cast<size_t>(by) * static_cast<size_t>(across) + static_cast<size_t>(bx)];
}

uint8_t* pageByte(uint32_t word, int qx, int qy) {
  const int page = static_cast<int>(word >> 16);
  if (page < 1 || page > kPages || !g.pages) return nullptr;
  return &g.pages[(page - 1) * kPageBytes + (qy & 15) * 16 + (qx & 15)];
}

// A block's count is the number of its marked quarter-cells, so a page whose
// count falls to 0 goes back to the stack all zero and needs no clearing when
// it is taken again (the pages start zeroed).

// Marks the quarter-cells [qx0, qx1) x [qy0, qy1) of one block; true when
// a byte changed.
bool markQuarters(int qx0, int qy0, int qx1, int qy1, uint8_t value) {
  uint32_t* word = blockWord(qx0, qy0);
  if (!word) return false;
  if ((*word >> 16) == 0) {
    const int page = PopIndex(&OccupancyPageStack);
    if (page < 1 || page > kPages || !g.pages) {
      if (!g.pageShortageLogged) _AddToLog(0, "MarkUnitOccupancy", "No free occupancy page");
      g.pageShortageLogged = true;
      return false;
    }
    *word = static_cast<uint32_t>(page) << 16;
  }
  uint8_t* page = pageByte(*word, 0, 0);
  if (!page) return false;
  // The count is kept in a local: writes through the page bytes would
  // otherwise make the compiler reload the word each time.
  // The quarter-cells lie in one block: rows of the page, 16 bytes apart.
  uint32_t w = *word;
  uint8_t* row = page + (qy0 & 15) * 16 + (qx0 & 15);
  const int width = qx1 - qx0;
  bool changed = false;
  for (int qy = qy0; qy < qy1; ++qy, row += 16)
    for (int k = 0; k < width; ++k) {
      w += row[k] == 0;
      changed |= row[k] != value;
      row[k] = value;
    }
  *word = w;
  return changed;
}

// Clears the unit's own marks among those quarter-cells, a neighbour's stay;
// true when a byte changed.
bool clearQuarters(int qx0, int qy0, int qx1, int qy1, int unit) {
  uint32_t* word = blockWord(qx0, qy0);
  uint8_t* page = word ? pageByte(*word, 0, 0) : nullptr;
  if (!page) return false;
  uint8_t* row = page + (qy0 & 15) * 16 + (qx0 & 15);
  const int width = qx1 - qx0;
  uint32_t cleared = 0;
  for (int qy = qy0; qy < qy1; ++qy, row += 16)
    for (int k = 0; k < width; ++k) {
      const bool own = row[k] != 0 && (row[k] >> 2) == unit;
      cleared += own;
      row[k] = own ? 0 : row[k];
    }
  const uint32_t w = *word - std::min(cleared, *word & 0xFFFF);
  *word = w;
  if ((w & 0xFFFF) == 0) {
    PushIndex(&OccupancyPageStack, static_cast<int>(w >> 16));
    *word = 0;
  }
  return cleared != 0;
}

// The four cells and the 5 x 5 quarter-cells a unit at (x, y) marks.
OccupancyArea occupancyArea(int32_t x, int32_t y) {
  x = std::clamp(x, 1 << 16, (mapW() - 2) << 16);
  y = std::clamp(y, 1 << 16, (mapH() - 2) << 16);
  const int cx = x >> 16, cy = y >> 16;
  return {cx, cy, (x & 0xFFFF) >= 0x8000 ? cx + 1 : cx - 1, (y & 0xFFFF) >= 0x8000 ? cy + 1 : cy - 1,
          (x - 0x8000) >> 14, (y - 0x8000) >> 14};
}

// ---------------------------------------------------------------- steering

void followLine(TUnit& u, TDriveSection& s) {
  const float f = s.Total > 0 ? (s.Total - s.Remaining) / s.Total : 1.0f;
  const float x = s.X0 + f * (s.X1 - s.X0), y = s.Y0 + f * (s.Y1 - s.Y0);
  u.PosX = static_cast<int32_t>(x * 65536.0f);
  u.PosY = static_cast<int32_t>(y * 65536.0f);
  uint16_t a = u.Heading;
  if (s.X1 != s.X0 || s.Y1 != s.Y0)
    GetAngleAndDistance(static_cast<int32_t>((s.X1 - s.X0) * 65536.0f), static_cast<int32_t>((s.Y1 - s.Y0) * 65536.0f), &a,
                        nullptr);
  u.Heading = a;
  const TDriveSection* next = UnitSection(&u, u.SectionCursor + 1);
  const float ground = u.GroundSpeed;
  float w = 2.0f;
  if (next && next->Type == SECTION_ARC)
    w = std::max(2.0f, next->Radius * kArcSpeedFactor / static_cast<float>(turnTime(u.Type.get())));
  else if (next && next->Type == SECTION_LINE)
    w = ground;
  const float easing = (ground - w) * 0.1f;
  u.CurveSpeed = (easing > 0 && s.Remaining < easing) ? w + (ground - w) * s.Remaining / easing : ground;
}

void followArc(TUnit& u, TDriveSection& s) {
  const float f = s.Total > 0 ? (s.Total - s.Remaining) / s.Total : 1.0f;
  const float t = s.Angle0 + (s.Angle1 - s.Angle0) * f;
  const int ti = static_cast<int>(t) & 0xFFFF;
  const float x = s.X0 - s.Radius * _mg.SinTab[ti >> 5] / 32768.0f;
  const float y = s.Y0 - s.Radius * _mg.CosTab[ti >> 5] / 32768.0f;
  u.PosX = static_cast<int32_t>(x * 65536.0f);
  u.PosY = static_cast<int32_t>(y * 65536.0f);
  u.Heading = static_cast<uint16_t>(s.Angle0 >= s.Angle1 ? ti - 0x4000 : ti + 0x4000);
  u.CurveSpeed = s.Radius * kArcSpeedFactor / static_cast<float>(turnTime(u.Type.get()));
}

uint16_t sectionStartHeading(const TDriveSection& s, const TUnit& u) {
  if (s.Type == SECTION_ARC)
    return static_cast<uint16_t>(static_cast<int>(s.Angle0) + (s.Angle0 >= s.Angle1 ? -0x4000 : 0x4000));
  return angleTo(u, static_cast<int64_t>(s.X1 * 65536.0f), static_cast<int64_t>(s.Y1 * 65536.0f));
}

// The shooting states halt the unit with 3 in its third halt byte, which
// stops turning as well as driving. Facing the target is what the halt is
// for: honoured here, it would leave a hull-mounted gun laying for ever while
// the unit creeps on. Every other halt still stops the turn.
int32_t fireTurnRate(TUnit& u, int32_t dt) {
  const int8_t shootingHalt = u.HaltRequest[2];
  u.HaltRequest[2] = 0;
  const int32_t rate = TurnRate(&u, dt);
  u.HaltRequest[2] = shootingHalt;
  return rate;
}

// Mode 4: facing the unit the active gun task fires at.
void turnToFire(TUnit& u, int32_t dt) {
  const int task = u.ActiveGunTask;
  if (task < 0 || task > 1 || !(u.GunTask[task].Target & static_cast<int32_t>(0x80000000u))) return;
  uint16_t want = angleTo(u, u.EngagePointX[task], u.EngagePointY[task]);
  if (u.AimTask[0] == -1) {
    const int16_t side = static_cast<int16_t>(want - u.Heading);
    want = static_cast<uint16_t>(want + (side < 0 ? -0x800 : 0x800));
  }
  turnTowards(u, want, fireTurnRate(u, dt));
  if (u.Turning) moveAlongHeading(u, int64_t{dt} * 3 / 36);
}

void holdPosition(TUnit& u, int32_t dt) {
  turnTowards(u, ThreatHeading(&u), TurnRate(&u, dt));
  if (u.Turning) moveAlongHeading(u, int64_t{dt} * 6 / 36);
  FreeUnitWayPointList(&u, WPL_SECTIONS);
}

void interpolateRemote(TUnit& u) {
  const TPosHistory& s0 = u.PosHistory[0];
  const TPosHistory& s1 = u.PosHistory[1];
  if (s1.Time == s0.Time) return;
  const double f = static_cast<double>(_Timing[TIM_MISSION_TIME] - s0.Time) / (s1.Time - s0.Time);
  auto lerp = [f](int64_t a, int64_t b) { return static_cast<int64_t>(std::llround(a + (b - a) * f)); };
  auto lerpAngle = [f](uint16_t a, uint16_t b) {
    const int16_t d = static_cast<int16_t>(b - a);
    return static_cast<uint16_t>(a + static_cast<int>(std::lround(d * f)));
  };
  int64_t x = lerp(s0.X, s1.X), y = lerp(s0.Y, s1.Y);
  if (std::llabs(x - s1.X) >= 100000 || std::llabs(y - s1.Y) >= 100000) x = s1.X, y = s1.Y;
  u.PosX = static_cast<int32_t>(x);
  u.PosY = static_cast<int32_t>(y);
  u.Heading = lerpAngle(s0.Heading, s1.Heading);
  u.TurretAngle = lerpAngle(s0.TurretAngle, s1.TurretAngle);
  u.GunElevation = lerpAngle(s0.GunElevation, s1.GunElevation);
  u.PosZ = TerrainHeight(u.PosX, u.PosY);
}

void extendTrail(TUnit& u) {
  int head = u.TrackHead & 63;
  if (head == (u.TrackTail & 63) && u.Track[head][0] == 0 && u.Track[head][1] == 0) {
    u.Track[head][0] = u.PosX, u.Track[head][1] = u.PosY;
    return;
  }
  for (int n = 0; n < 2 * 64; ++n) {
    const int32_t lx = u.Track[head][0], ly = u.Track[head][1];
    const uint32_t d = distanceOf(int64_t{u.PosX} - lx, int64_t{u.PosY} - ly);
    if (d <= static_cast<uint32_t>(TRAIL_STEP)) return;
    const int next = (head + 1) & 63;
    u.Track[next][0] = static_cast<int32_t>(lx + (int64_t{u.PosX} - lx) * TRAIL_STEP / d);
    u.Track[next][1] = static_cast<int32_t>(ly + (int64_t{u.PosY} - ly) * TRAIL_STEP / d);
    head = next;
    u.TrackHead = static_cast<int8_t>(head);
    if (head == (u.TrackTail & 63)) u.TrackTail = static_cast<int8_t>((head + 1) & 63);
  }
}

void updateSpeed(TUnit& u, int32_t dt) {
  float v = u.GroundSpeed;
  if (u.InFormation) v = std::min(v, u.SpeedLimit);
  if (GetHaltFlags(&u, 0) & 1) v = 0;
  v = std::min(v, u.CurveSpeed);
  u.TargetSpeed = v;
  const float secs = static_cast<float>(dt) / 1024.0f;
  if (u.Speed < v)
    u.Speed = std::min(v, u.Speed + 3.0f * secs);
  else if (u.Speed > v)
    u.Speed = std::max(v, u.Speed - 10.0f * secs);
}

void motionStep(int index, int32_t dt) {
  TUnit& u = _Unit[index];
  if (u.PlayerUnit) {
    const bool stopped = u.StandStill != 0;
    if ((stopped && u.IsMoving) || (!stopped && !u.IsMoving)) {
      u.StandStillTimer -= dt;
      if (u.StandStillTimer < 0) u.StandStill = stopped ? 0 : 1;
    } else {
      u.StandStillTimer = 0xC00;
    }
  }
  if (u.State != 1) return;
  // A unit that stayed put is marked over its own marks: clearing them first
  // would leave the same bytes and counts.
  const bool moved = u.PosX != u.PosX0 || u.PosY != u.PosY0;
  u.IsMoving = moved ? 1 : 0;
  if (moved)
    MoveUnitOccupancy(u.PosX0, u.PosY0, u.PosX, u.PosY, index);
  else
    MarkStandingUnit(u.PosX, u.PosY, index);
  const uint32_t d = distanceOf(int64_t{u.PosX} - u.PosX0, int64_t{u.PosY} - u.PosY0);
  if (u.PlayerUnit) u.Speed = dt ? static_cast<float>(d / 6553.6 / (dt / 1024.0) * 3.6) : 0.0f;
  u.Odometer += static_cast<int32_t>(d);
  u.PosX0 = u.PosX, u.PosY0 = u.PosY;
  if (u.PlayerUnit) return;
  u.Turning = 0;
  updateSpeed(u, dt);
  extendTrail(u);
  UpdateGunAlignment(&u);
  if (u.ControlFlags & 2) {
    interpolateRemote(u);
    return;
  }
  if (u.SkipMove) {
    u.SkipMove = 0;
    return;
  }
  switch (u.DriveMode) {
    case 1: FollowSections(&u); break;
    case 2: SteerToWaypoint(&u); break;
    case 3: SteerColumn(&u); break;
    case 4: turnToFire(u, dt); break;
    case 5: holdPosition(u, dt); break;
    default: break;
  }
}

}  // namespace

int32_t TurnRate(const TUnit* u, int32_t dt) {
  if (GetHaltFlags(u, 0) & 2) return 0;
  return 65536 / turnTime(u->Type.get()) * dt / 1024;
}

void InitMotion() {
  ShutDownMotion();
  g.pages = static_cast<uint8_t*>(myCalloc(kPages * kPageBytes, kSource, 1, "MovingObjPages", "uint8", MEMID_AIDATA));
}

void ShutDownMotion() {
  if (g.pages) myFree(g.pages, kSource, 2, "MovingObjPages");
  g = MotionState{};
}

int OccupancyPageOf(int cellX, int cellY) {
  const uint32_t* word = blockWord(cellX * 4, cellY * 4);
  return word ? static_cast<int>(*word >> 16) : 0;
}

void MoveUnits() {
  if (!_Unit) return;
  const int32_t dt = dtStep();
  for (int i = 0; i < MAXUNIT; ++i) {
    CurrentUnit = &_Unit[i];
    motionStep(i, dt);
  }
}

void MarkUnitOccupancy(int32_t x, int32_t y, int unit, int mark) {
  const int w = mapW(), h = mapH();
  if (w < 3 || h < 3 || unit < 0 || unit >= MAXUNIT) return;
  const uint8_t value = static_cast<uint8_t>(unit << 2 | (mark & 3));
  if (mark && !value) return;  // nothing to mark with: a zero byte is no mark
  const OccupancyArea area = occupancyArea(x, y);
  const int cx = area.cx, cy = area.cy, nx = area.nx, ny = area.ny;
  bool cellsChanged = false;
  if (GlobalMap10.MovingObj) {
    for (int yy : {cy, ny})
      for (int xx : {cx, nx}) {
        uint8_t& b = GlobalMap10.MovingObj[yy * w + xx];
        const uint8_t was = b;
        if (mark)
          b = value;
        else if (b && (b >> 2) == unit)
          b = 0;
        cellsChanged |= b != was;
      }
  }
  const int qx0 = area.qx0, qy0 = area.qy0;
  // Block by block (at most four), so that each block's word is looked up
  // once. Only a block whose bytes changed counts as written (the cells lie
  // in the same blocks as the quarter-cells): a unit marking over its own
  // marks leaves its neighbours' kept marks standing.
  for (int by = qy0; by < qy0 + 5; by = (by | 15) + 1)
    for (int bx = qx0; bx < qx0 + 5; bx = (bx | 15) + 1) {
      const int y1 = std::min(qy0 + 5, (by | 15) + 1), x1 = std::min(qx0 + 5, (bx | 15) + 1);
      const bool changed = mark ? markQuarters(bx, by, x1, y1, value) : clearQuarters(bx, by, x1, y1, unit);
      if (changed || cellsChanged)
        if (uint64_t* writes = blockWrites(bx, by)) *writes += 1;
    }
}

void MoveUnitOccupancy(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int unit) {
  // Most ticks a unit stays within the same cells and quarter-cells. Clearing
  // them would only zero its own bytes and take them off the counts, and
  // marking would write them and count them again (a page given back is the
  // one taken next, still clean): marking alone leaves the same bytes, and
  // while nobody wrote its blocks since, even that is left out.
  if (mapW() < 3 || mapH() < 3) return;
  const OccupancyArea to = occupancyArea(toX, toY);
  if (occupancyArea(fromX, fromY) != to) MarkUnitOccupancy(fromX, fromY, unit, 0);
  markOverOwn(toX, toY, unit, 1, to);
}

namespace {

// The blocks (at most four) of a 5 x 5 quarter-cell area, as quarter-cells.
int areaBlocks(const OccupancyArea& a, int bq[4][2]) {
  int n = 0;
  for (int by = a.qy0; by < a.qy0 + 5; by = (by | 15) + 1)
    for (int bx = a.qx0; bx < a.qx0 + 5; bx = (bx | 15) + 1) bq[n][0] = bx, bq[n][1] = by, ++n;
  return n;
}

bool marksStillThere(const OwnMarks& m, const OccupancyArea& area, uint8_t value) {
  if (!m.valid || m.value != value || !(m.area == area) || !MovingObjMatrix) return false;
  for (int k = 0; k < m.blocks; ++k) {
    const auto b = static_cast<size_t>(m.block[k]);
    if (b >= g.blockWrites.size() || g.blockWrites[b] != m.writes[k]) return false;
    // Maps made afresh (a new scenario) hold no pages yet.
    if ((MovingObjMatrix[b] >> 16) == 0) return false;
  }
  return true;
}

#ifndef NDEBUG
// Debug builds look at the bytes a skipped marking would have written.
void checkOwnMarks(const OccupancyArea& a, uint8_t value) {
  bool same = true;
  if (GlobalMap10.MovingObj)
    for (int yy : {a.cy, a.ny})
      for (int xx : {a.cx, a.nx}) same &= GlobalMap10.MovingObj[yy * mapW() + xx] == value;
  for (int qy = a.qy0; qy < a.qy0 + 5; ++qy)
    for (int qx = a.qx0; qx < a.qx0 + 5; ++qx) {
      const uint32_t* word = blockWord(qx, qy);
      const uint8_t* b = word ? pageByte(*word, qx, qy) : nullptr;
      same &= b && *b == value;
    }
  if (same) return;
  std::fprintf(stderr, "MoveUnits: a unit's marks changed unseen\n");
  std::abort();
}
#endif

}  // namespace

void MarkStandingUnit(int32_t x, int32_t y, int unit) {
  if (mapW() < 3 || mapH() < 3) return;
  markOverOwn(x, y, unit, 3, occupancyArea(x, y));
}

namespace {

// A unit marks over its own marks every tick. While no marking or clearing
// has touched its blocks since the last time, that writes the bytes they
// hold already: it is left out.
// The area is (x, y)'s, on a map of at least 3 x 3 cells.
void markOverOwn(int32_t x, int32_t y, int unit, int mark, const OccupancyArea& area) {
  if (unit < 0 || unit >= MAXUNIT) return;
  const uint8_t value = static_cast<uint8_t>(unit << 2 | (mark & 3));
  OwnMarks& m = g.lastMarks[unit];
  if (marksStillThere(m, area, value)) {
#ifndef NDEBUG
    checkOwnMarks(area, value);
#endif
    return;
  }
  MarkUnitOccupancy(x, y, unit, mark);
  int bq[4][2];
  m.blocks = areaBlocks(area, bq);
  m.valid = MovingObjMatrix != nullptr;
  for (int k = 0; k < m.blocks && m.valid; ++k) {
    const uint32_t* word = blockWord(bq[k][0], bq[k][1]);
    const uint64_t* writes = blockWrites(bq[k][0], bq[k][1]);
    // A block left without a page (none free) is marked again next time.
    m.valid = word && (*word >> 16) != 0 && writes;
    if (!m.valid) break;
    m.block[k] = static_cast<int>(writes - g.blockWrites.data());
    m.writes[k] = *writes;
  }
  m.area = area;
  m.value = value;
}

}  // namespace

const uint8_t* OccupancyBlockBytes(int qx, int qy) {
  const uint32_t* word = blockWord(qx, qy);
  return word ? pageByte(*word, 0, 0) : nullptr;
}

const uint8_t* OccupancyPageBytes(int* pageCount) {
  *pageCount = g.pages ? kPages : 0;
  return g.pages;
}

int UnitAtCell(int32_t x, int32_t y, int a, int b) {
  if (x < 0 || y < 0) return -1;
  const int qx = x >> 14, qy = y >> 14;
  const uint32_t* word = blockWord(qx, qy);
  if (!word) return -1;
  const uint8_t* v = pageByte(*word, qx, qy);
  if (!v || *v == 0) return -1;
  const int unit = *v >> 2;
  return unit == a || unit == b ? -1 : unit;
}

void SteerToWaypoint(TUnit* up) {
  TUnit& u = *up;
  const int dt = dtStep();
  const int w1 = u.CurrentWP[WPL_DRIVE];
  if (w1 == WP_NONE || !_AIWayPoint) return;
  const AIWAYPOINT& a = _AIWayPoint[w1];
  const int w2 = a.Next & 0xFFFF;
  const bool nearW1 = distanceOf(int64_t{a.X} - u.PosX, int64_t{a.Y} - u.PosY) < 0x8000;
  uint16_t dir = angleTo(u, a.X, a.Y);
  if (nearW1 && w2 != WP_NONE && w2 < MAXAIWP) dir = angleTo(u, _AIWayPoint[w2].X, _AIWayPoint[w2].Y);
  if (nearW1) {
    if (w2 == WP_NONE) {
      u.ArrivedFlag = 1;
      leaderArrived(u, true);
    }
    const TPlatoon* p = platoonOf(u);
    if (p && p->RowDoneFlag2) {
      ClearUnitRoutes(&u, 1);
      return;
    }
  }
  setCurveCap(u, headingError(dir, u.Heading));
  turnTowards(u, dir, TurnRate(&u, dt));
  moveAlongHeading(u, static_cast<int64_t>(static_cast<float>(dt) * u.Speed / 36.0f));
}

void SteerColumn(TUnit* up) {
  TUnit& u = *up;
  if (u.TrackIndex == 255) return;
  const TPlatoon* p = platoonOf(u);
  const float leaderSpeed = (p && _Unit) ? _Unit[p->Member[0] % MAXUNIT].Speed : u.Speed;
  int32_t c = dtStep();
  for (int guard = 0; c > 0 && guard < 16; ++guard) {
    const int64_t fx = static_cast<int64_t>(u.FollowPointX), fy = static_cast<int64_t>(u.FollowPointY);
    uint16_t dir = 0;
    const uint32_t d = distanceOf(fx - u.PosX, fy - u.PosY, &dir);
    if (d < 0x4000) {
      ClearUnitRoutes(&u, 1);
      return;
    }
    const int64_t m = std::max<int64_t>(static_cast<int64_t>(static_cast<float>(c) * u.Speed / 36.0f * 64.0f), 1);
    const int32_t t = d < m ? static_cast<int32_t>(c * (int64_t{d} / 2) / m) : c;
    if (d <= 0xFFFF)
      u.CurveSpeed = leaderSpeed;
    else
      setCurveCap(u, headingError(dir, u.Heading));
    turnTowards(u, dir, TurnRate(&u, t));
    moveAlongHeading(u, static_cast<int64_t>(static_cast<float>(t) * u.Speed / 36.0f));
    c -= std::max(t, 1);
  }
}

void FollowSections(TUnit* up) {
  TUnit& u = *up;
  if (!u.SectionsValid || !u.Sections) return;
  const int32_t dt = dtStep();
  TDriveSection* s = CursorSection(&u);
  if (s->Type == SECTION_END) {
    u.ArrivedFlag = 1;
    leaderArrived(u, false);
    return;
  }
  if (u.AlignFirst) {
    if (s->Remaining >= 0.5f) {
      u.PosX -= dt * _mg.SinTabB[u.Heading >> 5] / 32;
      u.PosY -= dt * _mg.CosTabB[u.Heading >> 5] / 32;
    }
    if (s->Type == SECTION_LINE) s->X0 = u.PosX / 65536.0f, s->Y0 = u.PosY / 65536.0f;
    turnTowards(u, sectionStartHeading(*s, u), TurnRate(&u, dt));
    u.CurveSpeed = 0;
    if (u.Turning) return;
    u.AlignFirst = 0;
  }
  s->Remaining -= static_cast<float>(dt) * u.Speed / 36864.0f;
  if (s->EventPos >= 0 && s->EventPos <= s->Total - s->Remaining) u.RouteRestart = 1;
  for (int guard = 0; s->Remaining <= 0 && s->Type != SECTION_END && guard < SECTION_RING; ++guard) {
    if ((s->Flags & 0x08) && !s->Done) {
      applySectionEvent(u, s->Flags);
      s->Done = 1;
    }
    const float over = s->Remaining;
    u.SectionCursor = static_cast<uint8_t>((u.SectionCursor + 1) & (SECTION_RING - 1));
    s = CursorSection(&u);
    if (s->Type != SECTION_END) s->Remaining += over;
  }
  if (s->Type == SECTION_LINE)
    followLine(u, *s);
  else if (s->Type == SECTION_ARC)
    followArc(u, *s);
  else {
    u.PosX = static_cast<int32_t>(s->X0 * 65536.0f);
    u.PosY = static_cast<int32_t>(s->Y0 * 65536.0f);
    u.Heading = static_cast<uint16_t>(static_cast<int>(s->Angle0));
    UnitSection(&u, 0)->Type = SECTION_END;
    u.CurveSpeed = 0;
  }
}

uint16_t ThreatHeading(const TUnit* u) {
  const int self = UnitIndex(u);
  const TContact* contacts = u->ContactTable.get();
  int best = -1;
  float bestWeight = 0;
  for (int j = 0; contacts && j < MAXUNIT; ++j) {
    const TUnit& o = _Unit[j];
    if (j == self || o.Nation == u->Nation || !(_SpottingMatrix[self][j] & 1) || !o.Type) continue;
    if (static_cast<uint32_t>(_Timing[TIM_MISSION_TIME] - contacts[j].Word[2]) > kThreatAge) continue;
    const uint32_t d = std::max<uint32_t>(distanceOf(int64_t{o.PosX} - u->PosX, int64_t{o.PosY} - u->PosY), 1);
    const float weight = static_cast<float>(o.Type->DateFrom) / static_cast<float>(d);
    if (weight > 0 && weight > bestWeight) best = j, bestWeight = weight;
  }
  if (best >= 0) return angleTo(*u, _Unit[best].PosX, _Unit[best].PosY);
  const TPlatoon* p = platoonOf(*u);
  return p ? _Unit[p->Member[0] % MAXUNIT].Heading : u->Heading;
}

void TraverseTurret(TUnit* up) {
  TUnit& u = *up;
  const UNITCSV* type = u.Type.get();
  const int32_t dt = dtStep();
  uint16_t want;
  const int task = u.AimTask[1];
  if (task >= 0 && task <= 1 && u.TurretFree) {
    u.LastAimX = u.EngagePointX[task];
    u.LastAimY = u.EngagePointY[task];
    u.AimHoldTimer = _ai.RememberThreatTime;
    want = (u.GunTask[task].Target & static_cast<int32_t>(0x80000000u))
               ? static_cast<uint16_t>(u.Heading + u.TurretOffset)
               : angleTo(u, u.EngagePointX[task], u.EngagePointY[task]);
  } else {
    u.TurretFree = 1;
    if (u.PlayerUnit) return;
    if (u.AimHoldTimer > 0) {
      u.AimHoldTimer -= dt;
      want = angleTo(u, u.LastAimX, u.LastAimY);
    } else {
      want = u.Heading;
    }
  }
  if (type && type->MountKind == 0) {
    const int traverse = type->TraverseTime > 0 ? type->TraverseTime : 1;
    const float status = u.StatusCache[14] > 0 ? u.StatusCache[14] : 1;
    const int32_t rate = static_cast<int32_t>(65536.0f / (status * traverse * 0.01f)) * dt / 1024;
    const uint16_t target = static_cast<uint16_t>(want - u.Heading);
    const int16_t diff = static_cast<int16_t>(target - u.TurretAngle);
    if (std::abs(diff) <= rate) {
      u.TurretAngle = target;
      u.TurretOnTarget = 1;
    } else {
      u.TurretAngle = static_cast<uint16_t>(u.TurretAngle + (diff > 0 ? rate : -rate));
      u.TurretOnTarget = 0;
    }
  }
  u.TurretFree = 1;
}

void UpdateGunAlignment(TUnit* up) {
  TUnit& u = *up;
  std::memset(u.OnTarget, 255, sizeof u.OnTarget);
  if (u.AimTask[0] == -1 && u.AimTask[1] == -1) return;
  const UNITCSV* type = u.Type.get();
  if (!type) return;
  const bool turretType = type->MountKind == 0;
  if (turretType)
    TraverseTurret(&u);
  else
    std::memset(u.TurretAim, 0, sizeof u.TurretAim);
  const int c = u.AimTask[1] != -1 ? u.AimTask[1] : u.AimTask[0];
  if (c < 0 || c > 1) return;
  const uint16_t d = angleTo(u, u.EngagePointX[c], u.EngagePointY[c]);
  const int g = u.GunTask[c].GunSlot;
  if (g < 0 || g >= UNIT_GUN_SLOTS) return;
  const bool hullMount = type->MountKind == 1 || type->MountKind == 2;
  uint16_t reference;
  if (hullMount)
    reference = u.Heading;
  else if (!turretType)
    reference = d;
  else if (g == 1)
    reference = u.Heading;
  else
    reference = static_cast<uint16_t>(u.Heading + u.TurretAngle);
  const int err = headingError(d, reference);
  if (hullMount || g == 1 || !turretType)
    u.OnTarget[g] = type->Mount[g].GunArc >= err ? 1 : 0;
  else
    u.OnTarget[g] = u.TurretOnTarget;
  if (type->MountKind == 1 && g == 0) u.OnTarget[0] = type->TraverseTime >= err ? 1 : 0;
  if (turretType && u.SlotOrder[0] != 0 && u.SlotOrder[0] == u.SlotOrder[2]) {
    if (u.OnTarget[0] == 255)
      u.OnTarget[0] = u.OnTarget[2];
    else
      u.OnTarget[2] = u.OnTarget[0];
  }
}

int UnitDestroyed(TUnit* up) {
  TUnit& u = *up;
  if (u.Destroyed || u.State == 3) return 0;
  const UNITCSV* type = u.Type.get();
  if (type && type->Kind == 10) u.ParkTimer = 0x1400;
  u.Destroyed = 1;
  u.State = 3;
  RefreshUnitCollisionCopy(&u);
  const int self = UnitIndex(&u);
  const bool byPlayer =
      u.LastShooter >= 0 && u.LastShooter < MAXUNIT && _Unit[u.LastShooter].PlayerPlatoonMember != 0;
  const bool ownSide = u.Nation == _PlayerNat;
  const int typeRecord = type ? static_cast<int>(plat::arenaOffset(type)) : 0;
  if (u.PlayerUnit)
    SendGameMessage(11, 0, 500 + u.Nation, 0, typeRecord);
  else if (u.PlayerPlatoonMember)
    SendGameMessage(8, 0, 500 + u.Nation, 0, typeRecord);
  else if (byPlayer)
    SendGameMessage(ownSide ? 10 : 9, 0, 500 + u.Nation, 0, typeRecord);
  for (int j = 0; j < MAXUNIT; ++j) _SpottingMatrix[self][j] = _SpottingMatrix[j][self] = 0x20;
  if (TPlatoon* p = platoonOf(u)) {
    const int count = std::min<int>(p->UnitCnt, 8);
    int i = 0;
    while (i < count && p->Member[i] != self) ++i;
    if (i == count) {
      _AddToLog(0, "UnitDestroyed", "(i==lpPlatoon->UnitCnt)");
    } else {
      MovePlatoonMemberToEnd(p, i);
      p->UnitCnt -= 1;
    }
    p->ScriptStatus = 1;
    if (p->UnitCnt > 0) _Unit[p->Member[0] % MAXUNIT].PeriodFlags[2] = 1;
    if (p->UnitCnt == 0) {
      p->Moving = 0;
      if (byPlayer) {
        const int category = u.PlayerPlatoonMember ? 11 : ownSide ? 10 : 9;
        SendGameMessage(category, 0, 510 + u.Nation, 0, static_cast<int>(plat::arenaOffset(p->Name)));
      }
    }
  }
  MarkUnitOccupancy(u.PosX, u.PosY, self, 3);
  // The AI debug display's unit table marks the unit here.
  if (_ai.DebugLibInUse) {
    // The turret symbol hangs on the hull's: both go.
    for (int32_t* handle : {&u.VDTurretObject, &u.VDHullObject})
      if (*handle >= 0) {
        DestroyVDObject(AIDisplay(), *handle);
        *handle = -1;
      }
  }
  if (StrongPoint && u.ReservedStrongPoint < MAXSTRONGPOINT) {
    TStrongPoint& sp = StrongPoint[u.ReservedStrongPoint];
    if (!sp.Reached) {
      sp.Occupied = 0;
      sp.Reached = 0;
      u.ReservedStrongPoint = 255;
    }
  }
  ClearUnitRoutes(&u, 1);
  return 1;
}

void AddSmokeMark(int x, int y) {
  const int32_t* v = _mg.ViewWindow;
  if (x > v[0] && x < v[2] && y > v[1] && y < v[3]) return;  // the engine smokes its own view
  // The first mark that does not run.
  for (int word = 0; word < SMOKE_MARKS / 64; ++word) {
    const uint64_t free = ~g.smokeLive[word];
    if (!free) continue;
    const int k = word * 64 + std::countr_zero(free);
    g.smoke[k] = {x, y, kSmokeLife};
    g.smokeLive[word] |= uint64_t{1} << (k % 64);
    return;
  }
}

void UpdateSmokeMarks() {
  uint32_t* smoke = _mg.lpSmokeMap;
  const int w = mapW(), h = mapH();
  const int32_t dt = dtStep();
  for (int word = 0; word < SMOKE_MARKS / 64; ++word)
    for (uint64_t live = g.smokeLive[word]; live; live &= live - 1) {
      const int k = word * 64 + std::countr_zero(live);
      SmokeMark& m = g.smoke[k];
      m.Timer -= dt;
      if (m.Timer <= 0) g.smokeLive[word] &= ~(uint64_t{1} << (k % 64));
      if (!smoke) continue;
      for (int y = std::max(m.Y - kSmokeReach, 0); y <= std::min(m.Y + kSmokeReach, h - 1); ++y)
        for (int x = std::max(m.X - kSmokeReach, 0); x <= std::min(m.X + kSmokeReach, w - 1); ++x)
          smoke[y * w + x] = 0x7FFFFFFF;
    }
}

int ActiveSmokeMarks() {
  int n = 0;
  for (const SmokeMark& m : g.smoke) n += m.Timer > 0 ? 1 : 0;
#ifndef NDEBUG
  int live = 0;
  for (uint64_t word : g.smokeLive) live += std::popcount(word);
  if (live != n) {
    std::fprintf(stderr, "MoveUnits: %d smoke marks run, %d marked so\n", n, live);
    std::abort();
  }
#endif
  return n;
}
