#include "Spotting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ai/combat/Gunnery.h"
#include "ai/core/Geometry.h"
#include "ai/core/LandscapeRecords.h"
#include "ai/core/MainLoopAI.h"
#include "ai/core/ProfileRandom.h"
#include "ai/data/NumberTables.h"
#include "ai/units/DriveSearch.h"
#include "ai/units/MoveUnits.h"
#include "ai/world/BlockMaps.h"
#include "ai/world/GroundMap.h"
#include "ai/world/Language.h"
#include "ai/world/UnitStatus.h"

namespace {

constexpr int kFootKind = 10;
constexpr int kSpotSkill = 6;
constexpr float kMetre = 1.0f / 6553.6f;
constexpr int kMaxCover = 200;
constexpr int kDefaultSightRange = 160;
// Realism switches read here.
constexpr int kSwitchSeeAll = 0, kSwitchSpotAll = 1, kSwitchReducedSpotting = 6, kSwitchIdentify = 8,
              kSwitchManualSpotting = 34;

// Crew stations: the sectors each sees, relative to the turret (stations 0-2) or the hull.
constexpr uint8_t kStationSectors[5] = {0x3F, 0x03, 0x21, 0x03, 0x21};
constexpr bool kTurretStation[5] = {true, true, true, false, false};

bool sw(int n) { return _mg.RealismSwitch[n] != 0; }
bool validIndex(int i) { return i >= 0 && i < MAXUNIT; }
const UNITCSV* typeOf(const TUnit& u) { return u.Type.get(); }
int kindOf(const TUnit& u) { return typeOf(u) ? typeOf(u)->Kind : 0; }
int32_t heightUnits(const TUnit& u) { return typeOf(u) ? static_cast<int32_t>(typeOf(u)->Height * 6553.6f) : 0; }

// Sine and cosine of a 16-bit angle from the word tables, amplitude 32767.
int sinW(int a) { return -_mg.SinTab[(a & 0xFFFF) >> 5]; }
int cosW(int a) { return _mg.CosTab[(a & 0xFFFF) >> 5]; }
int sinB(int a) { return -_mg.SinTabB[(a & 0xFFFF) >> 5]; }
int cosB(int a) { return _mg.CosTabB[(a & 0xFFFF) >> 5]; }

int mapCells(int v) { return v > 0 && v <= 4096 ? v : 0; }
int32_t limitX() { return (mapCells(_mg.MapWidth) - 1) * 65536; }
int32_t limitY() { return (mapCells(_mg.MapHeight) - 1) * 65536; }
int sightRange() { return _mg.SightRange > 0 ? _mg.SightRange : kDefaultSightRange; }

int coverRow(int row, int column) {
  return row >= 0 && row < CSVTABLE_ROWS && column < CSVTABLE_COLUMNS ? _ObjectAttribute.Rows[row][column] : 0;
}

// A box covers the line when 1 to 3 of its corners lie left of it and the
// line's height at some corner falls inside the box's height range.
bool boxHidesLine(const TSightLine& l, const float cx[4], const float cy[4], int32_t low, int32_t high) {
  const TSegment seg{l.StartX * kMetre, l.StartY * kMetre, l.EndX * kMetre, l.EndY * kMetre};
  int left = 0;
  for (int i = 0; i < 4; ++i) {
    const TVector p{cx[i], cy[i]};
    left += IsLeftOfLine(&seg, &p);
  }
  if (left == 0 || left == 4) return false;
  const bool majorX = std::fabs(seg.X1 - seg.X0) >= std::fabs(seg.Y1 - seg.Y0);
  const float s = majorX ? seg.X0 : seg.Y0, e = majorX ? seg.X1 : seg.Y1;
  if (s == e) return false;
  for (int i = 0; i < 4; ++i) {
    const float c = majorX ? cx[i] : cy[i];
    const float z = static_cast<float>(l.StartZ) + static_cast<float>(l.EndZ - l.StartZ) * (s - c) / (s - e);
    if (z >= static_cast<float>(low) && z <= static_cast<float>(high)) return true;
  }
  return false;
}

void boxCorners(const THitBox& b, int shift, int angle, int32_t ox, int32_t oy, float cx[4], float cy[4]) {
  const int sa = sinB(angle), ca = cosB(angle);
  for (int i = 0; i < 4; ++i) {
    const int32_t x = (b.CornerX[i] + b.CentreX) >> shift, y = (b.CornerY[i] + b.CentreY) >> shift;
    const int32_t rx = (x * ca - y * sa) >> 7, ry = (x * sa + y * ca) >> 7;
    cx[i] = static_cast<float>(ox + rx) * kMetre;
    cy[i] = static_cast<float>(oy + ry) * kMetre;
  }
}

bool unitHidesLine(const TSightLine& l, const TUnit& u) {
  const THitBox* b = u.HitBox.get();
  if (!b) return false;
  float cx[4], cy[4];
  boxCorners(*b, 5, -u.Heading, u.PosX, u.PosY, cx, cy);
  return boxHidesLine(l, cx, cy, u.PosZ, u.PosZ + static_cast<int32_t>(typeOf(u) ? typeOf(u)->Height * 6554.0f : 0.0f));
}

// The objects of the cell at (x, y), whose tile and block the caller found.
void addObjects(TSightLine& l, int32_t x, int32_t y, const MapTile* cell, const MapBlock* block, int observerClass) {
  const auto* chain = reinterpret_cast<const ObjectTabEntry*>(_mg.lpObjectChain.get());
  if (!block || !chain) return;
  const int32_t cornerX = x & ~0xFFFF, cornerY = y & ~0xFFFF;
  const int32_t base = (block->low + 32 * cell->height) << 8;
  int entry = block->objects;
  for (int steps = 0; entry > 0 && entry < _mg.MapValue58 && steps < _mg.MapValue58; ++steps) {
    const ObjectTabEntry& o = chain[entry];
    entry = o.next;
    // Object types are checked; a type without a hit box is no obstacle.
    if (o.object >= MAXOBJECT) continue;
    const THitBox* b = static_cast<const THitBox*>(EngineHitBox(o.object));
    if (!b) continue;
    float cx[4], cy[4];
    boxCorners(*b, 6, o.heading, cornerX + o.dx * 256, cornerY + o.dy * 256, cx, cy);
    if (!boxHidesLine(l, cx, cy, base + ((b->BaseHeight + b->LowHeight) >> 6),
                      base + ((b->BaseHeight + b->HighHeight) >> 6)))
      continue;
    const int row = o.object < MAXVXFOBJECT ? _vxfObject[o.object].AttribIndex : 0;
    l.SightCover[3] += coverRow(row, 4 + observerClass);
    l.FireCover[3] += coverRow(row, 7 + observerClass);
  }
}

bool hasPartFlag2(const TUnit& u) { return (u.StatusCache[2] & 2) != 0; }

const TUnit* leaderOf(const TUnit& u) {
  if (!_Platoon || u.Platoon >= MAXPLATOON || _Platoon[u.Platoon].UnitCnt == 0) return &u;
  return &_Unit[_Platoon[u.Platoon].Member[0] % MAXUNIT];
}

// Reports of the player's platoon: own crew or a platoon member.
void reportContact(int s, int t, int ownId, int memberId, int station) {
  const TUnit& u = _Unit[s];
  if (u.PlayerUnit)
    SendSpotReport(s, ownId, t, station);
  else if (u.PlayerPlatoonMember && !hasPartFlag2(*leaderOf(u)))
    SendSpotReport(s, memberId, t, station);
}

void shareWithPlayerPlatoon(int t, int32_t bit) {
  if (_PlayerPlatoon < 0 || _PlayerPlatoon >= MAXPLATOON || !_Platoon) return;
  const TPlatoon& p = _Platoon[_PlayerPlatoon];
  for (int i = 0; i < std::min<int>(p.UnitCnt, 8); ++i) _SpottingMatrix[p.Member[i] % MAXUNIT][t] |= bit;
}

void crewLearns(int s, int station, float amount) {
  const TUnit& u = _Unit[s];
  if (station < 0 || !IsCrewStationAI(&u, -1) || !_Crew || u.CrewIndex < 0 || u.CrewIndex + station >= MAXCREW) return;
  _Crew[u.CrewIndex + station].FloatSkill[kSpotSkill] += amount;
}

void normalTimeScale() {
  // Time compression ends with a new contact.
  if (_ai.ToggleTimeScale) _mg.TimeScale = 100;
}

int visibility() { return _mg.WeatherKind == 2 || _mg.WeatherKind == 3 ? _mg.WeatherPercent : 100; }

int sectorOf(int angle) {
  const int s = ((angle + 5461) & 0xFFFF) / 10922;
  return s == 6 ? 0 : s;
}

int checkAimPointSight(TSightLine* l, const uint16_t* knownBearing, bool cellDistance);

void spotPair(int s, int t, int elapsed) {
  TUnit& su = _Unit[s];
  TUnit& tu = _Unit[t];
  int32_t& e = _SpottingMatrix[s][t];
  UpdatePairGeometry(s, t);
  if (tu.State < 1 || tu.State > 3) return;
  if (!su.PlayerPlatoonMember && (e & SPOT_SAME_SIDE)) return;
  if (_ai.IgnorePlayer && tu.PlayerPlatoonMember && !su.PlayerPlatoonMember) {
    e = SPOT_SAME_SIDE;
    return;
  }
  TSightLine line{};
  line.Observer = s;
  line.Observed = t;
  // The pair geometry above holds the bearing from s to t.
  const uint16_t bearing = static_cast<uint16_t>(static_cast<uint32_t>(_SpottingMatrix2[s][t]) >> 16);
  // The pass reads no CellDistance of its line.
  checkAimPointSight(&line, &bearing, false);
  line.SightSum = line.SightCover[0] + line.SightCover[1] + line.SightCover[2] + line.SightCover[3];
  _SpottingMatrix2[s][t] = (_SpottingMatrix2[s][t] & ~0xF) | std::min(15, line.Smoke / 4);
  bool forced = false;
  if (su.PlayerPlatoonMember) {
    if (su.Nation == tu.Nation) e |= SPOT_SPOTTED;
    if (e & SPOT_SAME_SIDE) return;
    forced = (_mg.OrderTarget & 0x80000000) && (_mg.OrderTarget & 0xFF) == t;
  }
  if ((su.ControlFlags & 2) || _mg.MultiPlayerNoSpotting) return;
  if (!(e & SPOT_VISIBLE_MASK) && (e & SPOT_REPORTED)) {
    const int counter = (e & SPOT_LOST_MASK) >> 6;
    if (counter > _ai.TargetLostDelay) {
      e &= ~(SPOT_SPOTTED | SPOT_IDENTIFIED);
      // Network game: the lost contact goes out as a Spotting message.
      reportContact(s, t, 532, 544, -1);
      e &= ~SPOT_REPORTED;
    }
    e = (e & ~SPOT_LOST_MASK) | (std::min(31, counter + 1) << 6);
  } else {
    e &= ~SPOT_LOST_MASK;
  }
  const bool wasSpotted = (e & SPOT_SPOTTED) != 0;
  int station = -1;
  if (sw(kSwitchManualSpotting)) e = (e & ~SPOT_WAS_SPOTTED) | ((e & SPOT_INSIGHT_MASK) ? SPOT_WAS_SPOTTED : 0);
  if (!(e & SPOT_INSIGHT_MASK) && !forced) return;
  const int distance = GetUnitDistance(s, t);
  const bool seeAll = (sw(kSwitchSpotAll) || sw(kSwitchSeeAll)) && su.PlayerUnit;
  if (!(e & SPOT_SPOTTED)) {
    int immediate = -1;
    const float chance = SpotChance(0x3FF, s, t, line.SightSum, &station, &immediate, static_cast<float>(elapsed));
    bool spotted;
    if (sw(kSwitchManualSpotting) && su.PlayerPlatoonMember) {
      if (!forced) return;
      spotted = true;
    } else {
      spotted = _ai.ImmediateSpotting || distance < immediate || forced || seeAll || chance * 100.0f > RandomShort();
    }
    if (spotted) {
      // Network game: the new contact goes out as a Spotting message.
      crewLearns(s, station, 0.25f);
      if (!(e & SPOT_REPORTED)) {
        if (su.PlayerUnit || (su.PlayerPlatoonMember && !hasPartFlag2(*leaderOf(su)))) {
          reportContact(s, t, 530, 542, station);
          normalTimeScale();
        }
        e |= SPOT_REPORTED;
      }
      e |= SPOT_SPOTTED | SPOT_EVER;
      if (su.PlayerPlatoonMember) shareWithPlayerPlatoon(t, SPOT_SPOTTED);
    }
  }
  if (wasSpotted && !(e & SPOT_IDENTIFIED) && sw(kSwitchIdentify)) {
    int immediate = -1;
    const float chance =
        SpotChance(0x5FF, s, t, line.SightSum, &station, &immediate, static_cast<float>(elapsed)) * 0.5f;
    if (_ai.ImmediateSpotting || distance < immediate || seeAll || chance * 100.0f > RandomShort()) {
      crewLearns(s, station, 0.5f);
      reportContact(s, t, 531, 543, station);
      e |= SPOT_IDENTIFIED;
      if (su.PlayerPlatoonMember) shareWithPlayerPlatoon(t, SPOT_IDENTIFIED);
      // Network game: the identification goes out as a Spotting message.
    }
  }
  if (!sw(kSwitchManualSpotting)) e = (e & ~SPOT_WAS_SPOTTED) | (wasSpotted ? SPOT_WAS_SPOTTED : 0);
}

}  // namespace

namespace {

// The landscape tables a sight line reads, taken once per line. A line steps
// a quarter cell at a time, so the cell's height set and base are kept for
// the steps that stay in it.
struct TerrainView {
  const MapTile* cells;
  const MapBlock* blocks;
  const FineHeights* sets;
  int32_t width, limitX, limitY, blockCount, setCount;
  mutable int32_t cachedX = INT32_MIN, cachedY = INT32_MIN;
  mutable const int8_t* cachedSet = nullptr;  // null: height 0
  mutable int32_t cachedBase = 0;
  mutable const MapTile* cachedCell = nullptr;
  mutable const MapBlock* cachedBlock = nullptr;  // null: outside or no block

  TerrainView()
      : cells(reinterpret_cast<const MapTile*>(_mg.lpCells.get())),
        blocks(reinterpret_cast<const MapBlock*>(_mg.lpBlocks.get())),
        sets(reinterpret_cast<const FineHeights*>(_mg.lpHeightSets.get())),
        width(mapCells(_mg.MapWidth)),
        limitX(::limitX()),
        limitY(::limitY()),
        blockCount(std::min(_mg.BlockCount, MAXBLOCK)),
        setCount(_mg.MapValue3C) {}

  // A cell's tile, block, fine heights and base height: all null (height 0)
  // outside the map, without a block or without its height set.
  struct CellGround {
    const MapTile* cell = nullptr;
    const MapBlock* block = nullptr;
    const int8_t* heights = nullptr;
    int32_t base = 0;
  };
  // The checks depend on the cell only (limits are whole cells).
  CellGround groundOf(int32_t cx, int32_t cy) const {
    CellGround g;
    if (cx < 0 || cy < 0 || (cx << 16) >= limitX || (cy << 16) >= limitY || !cells || !blocks) return g;
    const MapTile& cell = cells[cy * width + cx];
    if (cell.block >= blockCount) return g;
    g.cell = &cell, g.block = &blocks[cell.block];
    if (!sets) return g;
    const uint32_t set = blockHeights(g.block->ref);
    if (static_cast<int>(set) >= setCount) return g;
    g.heights = sets[set].h, g.base = 8 * cell.height;
    return g;
  }

  void loadCell(int32_t cx, int32_t cy) const {
    const CellGround g = groundOf(cx, cy);
    cachedX = cx, cachedY = cy;
    cachedSet = g.heights, cachedBase = g.base, cachedCell = g.cell, cachedBlock = g.block;
  }

  int32_t height(int32_t x, int32_t y) const {
    const int32_t cx = x >> 16, cy = y >> 16;
    if (cx != cachedX || cy != cachedY) loadCell(cx, cy);
    return heightInCell(x, y);
  }
  // The height at a point of the cell the last height() call was in.
  int32_t heightInCell(int32_t x, int32_t y) const {
    if (!cachedSet) return 0;
    const int sub = cachedSet[((y >> 12) & 12) + ((x >> 14) & 3)];
    return (sub + cachedBase) << 10;
  }
};

// TerrainView::height for points four cells apart, which never share a
// cell: the tables are read straight, without keeping the cell.
int32_t coarseGround(const TerrainView& t, int32_t x, int32_t y) {
  const TerrainView::CellGround g = t.groundOf(x >> 16, y >> 16);
  return g.heights ? (g.heights[((y >> 12) & 12) + ((x >> 14) & 3)] + g.base) << 10 : 0;
}

// The cell's 4 x 4 quarter cells in an occupancy page (rows 16 bytes apart),
// or null when none of them holds a unit.
const uint8_t* cellQuarters(const uint8_t* page, int32_t cellX, int32_t cellY) {
  if (!page) return nullptr;
  const uint8_t* q = page + (cellY & 3) * 64 + (cellX & 3) * 4;
  uint32_t any = 0;
  for (int r = 0; r < 4; ++r) {
    uint32_t row;
    std::memcpy(&row, q + 16 * r, sizeof row);
    any |= row;
  }
  return any ? q : nullptr;
}

// The highest of a cell's 16 fine heights.
int32_t highestFineHeight(const int8_t* h) {
#if defined(__SSE2__)
  // Signed bytes made unsigned by their top bit, folded down to one.
  __m128i v =
      _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), _mm_set1_epi8(static_cast<char>(0x80)));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 8));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 4));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 2));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 1));
  return (_mm_cvtsi128_si32(v) & 0xFF) - 128;
#else
  int32_t top = h[0];
  for (int k = 1; k < 16; ++k) top = std::max<int32_t>(top, h[k]);
  return top;
#endif
}

// The occupancy page of the 4 x 4-cell block holding a cell, as the motion
// step keeps it: a block without a page is told by its word in the matrix,
// without a call.
struct OccupancyPages {
  const uint32_t* matrix = MovingObjMatrix;
  int32_t across = (std::max(_mg.MapWidth, 0) + 3) / 4, down = (std::max(_mg.MapHeight, 0) + 3) / 4;
  int pageCount = 0;
  const uint8_t* bytes = OccupancyPageBytes(&pageCount);

  const uint8_t* of(int32_t cellX, int32_t cellY) const {
    const int32_t bx = cellX >> 2, by = cellY >> 2;
    if (!matrix || bx < 0 || by < 0 || bx >= across || by >= down) return nullptr;
    const uint32_t page = matrix[by * across + bx] >> 16;
    constexpr uint32_t kPageBytes = 256;  // 16 x 16 quarter cells
    return page >= 1 && page <= static_cast<uint32_t>(pageCount) ? bytes + (page - 1) * kPageBytes : nullptr;
  }
};

bool g_wholeCellWalk = true;

// Where the walk stands before step i.
struct WalkPoint {
  int i;
  int32_t minor, majorOffset, z;
};

// The part of a sight line's walk that crosses a major-axis cell's steps in
// one go: the one or two cells they lie in hold no smoke, no object and no
// unit but the line's own two, and the highest of their fine heights lies
// below the line's lowest point over those steps, so no step could close the
// line or add cover.
struct ClearRun {
  const MapTile* cells;
  const MapBlock* blocks;
  const FineHeights* sets;
  const uint32_t* smokeMap;
  int32_t width, blockCount, setCount, endCellX, endCellY;
  bool mapNotEmpty, haveUnits;
  int observer, observed;
  int steps;
  int32_t slope, majorStep, minorStep, majorStart, minorStart, dz;
  OccupancyPages pages;
  int32_t pageX = INT32_MIN, pageY = INT32_MIN;
  const uint8_t* page = nullptr;
  int32_t memoSet = -1, memoTop = 0;
  int32_t endIndex = 0;
  uint32_t setsPresent = 0;  // height sets that can be read: 0 without the table

  // What the step-by-step walk would find on entering the cell, reduced to
  // whether the steps in it can be passed over.
  bool clearCell(int32_t cellX, int32_t cellY, int64_t low) {
    // A fine height f closes no step when (f + base) << 10 < low, that is
    // when f + base <= (low - 1) >> 10.
    const int64_t highest = (low - 1) >> 10;
    const bool inside = (cellX | cellY) >= 0 && mapNotEmpty;
    const int32_t index = cellY * width + cellX;
    bool flat = true;
    if (inside && cells && blocks) {
      const MapTile& c = cells[index];
      if (c.block < blockCount) {
        const MapBlock& b = blocks[c.block];
        if (b.objects) return false;
        const uint32_t set = blockHeights(b.ref);
        if (sets && static_cast<int>(set) < setCount) {
          flat = false;
          // Neighbouring cells mostly share a height set: its highest
          // height is kept for the next cell.
          if (static_cast<int32_t>(set) != memoSet)
            memoSet = static_cast<int32_t>(set), memoTop = highestFineHeight(sets[set].h);
          if (memoTop + 8 * c.height > highest) return false;
        }
      }
    }
    if (flat && highest < 0) return false;
    if (inside && smokeMap && (smokeMap[index] & 0x0FFFFFFFu) && !(cellX == endCellX && cellY == endCellY))
      return false;
    if ((cellX | cellY) < 0) {
      pageX = pageY = INT32_MIN, page = nullptr;
    } else if ((cellX >> 2) != pageX || (cellY >> 2) != pageY) {
      pageX = cellX >> 2, pageY = cellY >> 2;
      page = pages.of(cellX, cellY);
    }
    const uint8_t* quarters = haveUnits ? cellQuarters(page, cellX, cellY) : nullptr;
    return !quarters || onlyEnds(quarters);
  }

  // The walk passes over the observer's and the observed unit's own marks.
  bool onlyEnds(const uint8_t* quarters) const {
#if defined(__SSE2__)
    uint32_t rows[4];
    for (int r = 0; r < 4; ++r) std::memcpy(&rows[r], quarters + 16 * r, sizeof rows[r]);
    const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows));
    // A mark holds its unit in its top six bits; a unit outside 0-63 matches none.
    const __m128i units = _mm_and_si128(_mm_srli_epi16(marks, 2), _mm_set1_epi8(0x3F));
    auto byteOf = [](int unit) { return static_cast<char>(unit >= 0 && unit < MAXUNIT ? unit : 0xFF); };
    const __m128i own = _mm_or_si128(_mm_cmpeq_epi8(units, _mm_set1_epi8(byteOf(observer))),
                                     _mm_cmpeq_epi8(units, _mm_set1_epi8(byteOf(observed))));
    const __m128i empty = _mm_cmpeq_epi8(marks, _mm_setzero_si128());
    return _mm_movemask_epi8(_mm_or_si128(own, empty)) == 0xFFFF;
#else
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        const uint8_t mark = quarters[16 * r + c];
        const int unit = mark >> 2;
        if (mark != 0 && unit != observer && unit != observed) return false;
      }
    return true;
#endif
  }

  // Moves p over every clear major-axis cell from where it stands.
  template <bool kMajorX>
  void cross(WalkPoint& p) {
    int i = p.i;
    int32_t minor = p.minor, majorOffset = p.majorOffset, z = p.z;
    while (i < steps) {
      const int32_t along = majorStart + majorOffset + majorStep;
      const int left = majorStep > 0 ? (0xFFFF - (along & 0xFFFF)) >> 14 : (along & 0xFFFF) >> 14;
      const int n = std::min(left, steps - 1 - i) + 1;
      const int32_t minorFirst = minor + slope, minorLast = minor + n * slope;
      const int32_t firstCell = (minorStart + ((minorFirst >> 16) << 14) * minorStep) >> 16;
      const int32_t lastCell = (minorStart + ((minorLast >> 16) << 14) * minorStep) >> 16;
      const int64_t zFirst = int64_t{z} + dz, zLast = int64_t{z} + int64_t{n} * dz;
      const int64_t low = std::min(zFirst, zLast);
      // z runs in 32 bits; where it would wrap the steps are walked.
      if (std::max(zFirst, zLast) > INT32_MAX || low < INT32_MIN) break;
      const int32_t majorCell = along >> 16;
      if (!clearCell(kMajorX ? majorCell : firstCell, kMajorX ? firstCell : majorCell, low)) break;
      if (lastCell != firstCell && !clearCell(kMajorX ? majorCell : lastCell, kMajorX ? lastCell : majorCell, low))
        break;
      i += n;
      minor = minorLast;
      majorOffset += n * majorStep;
      z = static_cast<int32_t>(zLast);
    }
    p = {i, minor, majorOffset, z};
  }

  // The minor-axis cell of the walk's point with minor fraction m.
  int32_t minorCellOf(int32_t m) const { return (minorStart + ((m >> 16) << 14) * minorStep) >> 16; }

  // clearCell for a cell the walk reaches with the map's tables present and
  // `highest` = (low - 1) >> 10 in range, in two parts: the ground, objects
  // and smoke, then the units.
  bool groundBelow(int32_t cellX, int32_t cellY, int32_t highest) {
    const int32_t index = cellY * width + cellX;
    const MapTile c = cells[index];
    int32_t top = 0;  // a cell without a block or height set is flat at 0
    if (c.block < blockCount) {
      const MapBlock& b = blocks[c.block];
      if (b.objects) return false;
      const uint32_t set = blockHeights(b.ref);
      if (set < setsPresent) {
        if (static_cast<int32_t>(set) != memoSet)
          memoSet = static_cast<int32_t>(set), memoTop = highestFineHeight(sets[set].h);
        top = memoTop + 8 * c.height;
      }
    }
    if (top > highest) return false;
    return !(smokeMap && (smokeMap[index] & 0x0FFFFFFFu) && index != endIndex);
  }
  // The cell's quarter cells when a unit other than the line's own two
  // marks one of them, else null.
  const uint8_t* otherUnitMarks(int32_t cellX, int32_t cellY) {
    if ((((cellX >> 2) ^ pageX) | ((cellY >> 2) ^ pageY)) != 0) {
      pageX = cellX >> 2, pageY = cellY >> 2;
      page = pages.of(cellX, cellY);
    }
    if (!page || !haveUnits) return nullptr;
    const uint8_t* quarters = cellQuarters(page, cellX, cellY);
    return !quarters || onlyEnds(quarters) ? nullptr : quarters;
  }

  // Whether none of the n steps of one major cell (the walk standing at
  // minor / majorOffset before them) that lie in the minor-axis cell
  // `cellMinor` falls on a quarter cell another unit marks: the walk would
  // test no unit there.
  template <bool kMajorX>
  bool stepsMissMarks(const uint8_t* quarters, int32_t cellMinor, int32_t minor, int32_t majorOffset, int n) const {
    for (int j = 1; j <= n; ++j) {
      const int32_t minorPos = minorStart + (((minor + j * slope) >> 16) << 14) * minorStep;
      if ((minorPos >> 16) != cellMinor) continue;
      const int32_t majorPos = majorStart + majorOffset + j * majorStep;
      const int qMajor = (majorPos >> 14) & 3, qMinor = (minorPos >> 14) & 3;
      const uint8_t mark = quarters[(kMajorX ? qMinor : qMajor) * 16 + (kMajorX ? qMajor : qMinor)];
      const int unit = mark >> 2;
      if (mark != 0 && unit != observer && unit != observed) return false;
    }
    return true;
  }

  // Whether the walk can pass over the steps of one major cell that lie in
  // the cell (majorCell, cellMinor). A cell left of or above the map is left
  // to the step-by-step walk.
  template <bool kMajorX>
  bool passes(int32_t majorCell, int32_t cellMinor, int32_t highest, int32_t minor, int32_t majorOffset, int n) {
    const int32_t cellX = kMajorX ? majorCell : cellMinor, cellY = kMajorX ? cellMinor : majorCell;
    if ((cellX | cellY) < 0 || !groundBelow(cellX, cellY, highest)) return false;
    const uint8_t* marks = otherUnitMarks(cellX, cellY);
    return !marks || stepsMissMarks<kMajorX>(marks, cellMinor, minor, majorOffset, n);
  }

  // cross for a line whose height stays inside 32 bits from end to end and
  // a map whose cell and block tables are present: after the first major
  // cell every one holds four steps, so the walk moves a cell at a time.
  template <bool kMajorX>
  void crossWhole(WalkPoint& p) {
    int i = p.i;
    int32_t minor = p.minor, majorOffset = p.majorOffset, z = p.z;
    if (i >= steps) return;
    const int32_t along = majorStart + majorOffset + majorStep;
    int n = std::min(majorStep > 0 ? (0xFFFF - (along & 0xFFFF)) >> 14 : (along & 0xFFFF) >> 14, steps - 1 - i) + 1;
    int32_t majorCell = along >> 16;
    const int32_t towards = majorStep > 0 ? 1 : -1;
    for (;;) {
      const int32_t minorLast = minor + n * slope;
      const int32_t firstCell = minorCellOf(minor + slope), lastCell = minorCellOf(minorLast);
      const int32_t zLast = static_cast<int32_t>(int64_t{z} + int64_t{n} * dz);
      // The lowest point over the n steps is the first or the last.
      const int32_t highest = ((dz < 0 ? zLast : z + dz) - 1) >> 10;
      if (!passes<kMajorX>(majorCell, firstCell, highest, minor, majorOffset, n)) break;
      if (lastCell != firstCell && !passes<kMajorX>(majorCell, lastCell, highest, minor, majorOffset, n)) break;
      i += n;
      minor = minorLast;
      majorOffset += n * majorStep;
      z = zLast;
      majorCell += towards;
      if (i >= steps) break;
      n = std::min(4, steps - i);
    }
    p = {i, minor, majorOffset, z};
  }
};

}  // namespace

int32_t TerrainHeight(int32_t x, int32_t y) { return TerrainView().height(x, y); }

bool UseWholeCellWalk(bool on) {
  const bool was = g_wholeCellWalk;
  g_wholeCellWalk = on;
  return was;
}

void InitSpottingMatrix() {
  if (!_Unit) return;
  for (int a = 0; a < MAXUNIT; ++a)
    for (int b = 0; b < MAXUNIT; ++b) {
      const TUnit &ua = _Unit[a], &ub = _Unit[b];
      const bool sameSide = _NatSide[ua.Nation & 1] == _NatSide[ub.Nation & 1];
      _SpottingMatrix[a][b] = sameSide || ua.State != 1 || ub.State != 1 ? SPOT_SAME_SIDE : 0;
    }
}

void Spotting() {
  TUnit* u = CurrentUnit;
  if (!u) return;
  if (!u->PlayerUnit) u->PosZ = TerrainHeight(u->PosX, u->PosY);
  if (u->PeriodFlags[1]) {
    SpotUnits();
    u->PeriodFlags[1] = 0;
  }
}

void SpotUnits() {
  TUnit* u = CurrentUnit;
  if (!u || !_Unit) return;
  const int s = UnitIndex(u);
  const int32_t now = _Timing[TIM_MISSION_TIME];
  const int elapsed = u->LastSpotTime == 0 ? 1024 : now - u->LastSpotTime;
  u->LastSpotTime = now;
  for (int t = 0; t < MAXUNIT; ++t)
    if (t != s) spotPair(s, t, elapsed);
}

namespace {

// The bearing from s to t, as the pair geometry holds it when the caller has
// just worked it out, else worked out here.
void aimPointOffset(int s, int t, int32_t* dx, int32_t* dy, int32_t* dz, int kind, int angle, int offset,
                    const uint16_t* knownBearing) {
  *dx = *dy = 0;
  if (kind <= 3) *dz = 0;
  if (!_Unit || !validIndex(s) || !validIndex(t)) return;
  const TUnit& tu = _Unit[t];
  const THitBox* b = tu.HitBox.get();
  if (!b) {
    *dz = 0;
    return;
  }
  uint16_t bearing = 0;
  if (knownBearing) {
    bearing = *knownBearing;
  } else {
    uint32_t length = 0;
    GetAngleAndDistance((tu.PosX - _Unit[s].PosX) / 6554, (tu.PosY - _Unit[s].PosY) / 6554, &bearing, &length);
  }
  // Corners along the line of sight, in the target's frame turned to the bearing.
  const int rel = tu.Heading - bearing;
  int32_t n = std::numeric_limits<int32_t>::max(), f = std::numeric_limits<int32_t>::min();
  for (int i = 0; i < 4; ++i) {
    const int32_t x = (b->CornerX[i] + b->CentreX) >> 5, y = (b->CornerY[i] + b->CentreY) >> 5;
    const int32_t along = (x * sinB(rel) - y * cosB(rel)) >> 7;
    n = std::min(n, along);
    f = std::max(f, along);
  }
  const int m = kind == 0 || kind == 1 ? 64 : kind == 2 ? 22 : kind == 3 ? 106 : angle;
  const int32_t depth = n + (((f - n) * m) >> 7) + ((offset * sinB(angle)) >> 7);
  // Along the line of sight: angle 0 points to decreasing y.
  *dx = (sinB(bearing) * depth) >> 7;
  *dy = -(cosB(bearing) * depth) >> 7;
  const int32_t h = heightUnits(tu);
  const int32_t lift = (offset * cosB(angle)) >> 7;
  if (kind == 1)
    *dz = lift + 3 * (h / 4);
  else if (kind == 0 || kind == 2 || kind == 3)
    *dz = lift + h / 4;
}

}  // namespace

void GetAimPointOffset(int s, int t, int32_t* dx, int32_t* dy, int32_t* dz, int kind, int angle, int offset) {
  aimPointOffset(s, t, dx, dy, dz, kind, angle, offset, nullptr);
}

int CheckAimPointSight(TSightLine* l) { return checkAimPointSight(l, nullptr, true); }

namespace {

int checkAimPointSight(TSightLine* l, const uint16_t* knownBearing, bool cellDistance) {
  if (!_Unit || !validIndex(l->Observer) || !validIndex(l->Observed)) return -2;
  const int s = l->Observer, t = l->Observed;
  TUnit& su = _Unit[s];
  const TUnit& tu = _Unit[t];
  const int k = (su.AimPointIdx[t] + 1) & 3;
  su.AimPointIdx[t] = static_cast<uint8_t>(k);
  int32_t dx = 0, dy = 0, dz = 0;
  aimPointOffset(s, t, &dx, &dy, &dz, k, 0, 0, knownBearing);
  l->StartX = su.PosX, l->StartY = su.PosY, l->StartZ = su.PosZ + 3 * (heightUnits(su) / 4);
  l->EndX = tu.PosX + dx, l->EndY = tu.PosY + dy, l->EndZ = tu.PosZ + dz;
  const int32_t cx = std::abs(l->EndX - l->StartX) >> 16, cy = std::abs(l->EndY - l->StartY) >> 16;
  if (cellDistance) {
    uint16_t angle = 0;
    uint32_t length = 0;
    GetAngleAndDistance(cx, cy, &angle, &length);
    l->CellDistance = static_cast<int32_t>(length);
  }
  int result;
  if (cx > sightRange() || cy > sightRange()) {
    l->Smoke = 0;
    for (int i = 0; i < 4; ++i) l->SightCover[i] = l->FireCover[i] = kMaxCover;
    result = -2;
  } else {
    TraceSightLine(l);
    result = l->Result;
  }
  const int sight = l->SightCover[0] + l->SightCover[1] + l->SightCover[2] + l->SightCover[3];
  const int fire = l->FireCover[0] + l->FireCover[1] + l->FireCover[2] + l->FireCover[3];
  bool inSight = sight < 100, visible = sight < 200, fireLine = fire < 100;
  if (sw(kSwitchSeeAll) && su.PlayerUnit) inSight = visible = fireLine = result == -1;
  int32_t& e = _SpottingMatrix[s][t];
  e &= ~((1 << (26 + k)) | (1 << (16 + k)) | (1 << (20 + k)));
  e |= (inSight ? 1 << (26 + k) : 0) | (visible ? 1 << (16 + k) : 0) | (fireLine ? 1 << (20 + k) : 0);
  return result;
}

}  // namespace

void TraceSightLine(TSightLine* l) {
  const TerrainView terrain;
  for (int i = 0; i < 4; ++i) l->SightCover[i] = l->FireCover[i] = 0;
  const int32_t ddx = l->EndX - l->StartX, ddy = l->EndY - l->StartY;
  uint16_t angle = 0;
  uint32_t coarse = 0;
  GetAngleAndDistance(ddx >> 18, ddy >> 18, &angle, &coarse);
  if (coarse > 0) {
    const int n = static_cast<int>(coarse);
    TLinearStep sx(l->StartX, ddx, n), sy(l->StartY, ddy, n), sz(l->StartZ, l->EndZ - l->StartZ, n);
    for (int i = 1; i < n; ++i) {
      const int32_t x = sx.Next(), y = sy.Next(), z = sz.Next();
      if (coarseGround(terrain, x, y) >= z) {
        l->Result = 0;
        l->SightCover[1] = l->FireCover[1] = kMaxCover;
        return;
      }
    }
  }
  l->Result = -1;
  l->Smoke = 0;
  const int32_t maxX = std::max(0, limitX() - 65536), maxY = std::max(0, limitY() - 65536);
  const int32_t sx = std::clamp(l->StartX, 0, maxX), sy = std::clamp(l->StartY, 0, maxY);
  const int32_t ex = std::clamp(l->EndX, 0, maxX), ey = std::clamp(l->EndY, 0, maxY);
  const TLineStep step = InitLineStep((ex - sx) >> 14, (ey - sy) >> 14);
  if (step.Steps <= 0) return;
  const int observerClass =
      validIndex(l->Observer) && _Unit ? std::clamp<int>(_Unit[l->Observer].TargetClass, 0, 2) : 0;
  const bool footObserver = validIndex(l->Observer) && _Unit && kindOf(_Unit[l->Observer]) == kFootKind;
  bool nearOwnCell = footObserver;
  const int32_t startCellX = sx >> 16, startCellY = sy >> 16, endCellX = ex >> 16, endCellY = ey >> 16;
  const int32_t dz = (l->EndZ - l->StartZ) / step.Steps;
  const MapTile* const cells = terrain.cells;
  const MapBlock* const blocks = terrain.blocks;
  const FineHeights* const sets = terrain.sets;
  const int32_t width = terrain.width, limX = terrain.limitX, limY = terrain.limitY;
  const int32_t blockCount = terrain.blockCount, setCount = terrain.setCount;
  const uint32_t* const smokeMap = reinterpret_cast<const uint32_t*>(_mg.lpSmokeMap.get());
  const bool mapNotEmpty = limX > 0 && limY > 0;
  const MapTile* cellTile = nullptr;
  const MapBlock* cellBlock = nullptr;
  int32_t pageX = INT32_MIN, pageY = INT32_MIN;
  const uint8_t* page = nullptr;
  const bool haveUnits = _Unit != nullptr;
  const OccupancyPages pages;
  uint64_t counted = 0;
  // What depends on the cell only is taken when the walk enters a cell: its
  // height set, its smoke bands (none in the end cell), its quarter cells in
  // the occupancy page (none when no unit stands in it) and whether its
  // objects are still to be tested. A line never comes back to a cell.
  static constexpr int8_t kFlat[16] = {};
  int32_t walkCellX = INT32_MIN, walkCellY = INT32_MIN;
  const int8_t* heights = kFlat;
  int32_t base = 0;
  uint32_t smokeWord = 0;
  const uint8_t* occupied = nullptr;
  bool objectsDue = false;
  bool plainCell = false;
  auto enterCell = [&](int32_t cellX, int32_t cellY) {
    walkCellX = cellX, walkCellY = cellY;
    // The walk never passes the clamped ends' far side, so only the near
    // edges of the map can be crossed.
    const bool inside = (cellX | cellY) >= 0 && mapNotEmpty;
    heights = kFlat, base = 0, cellTile = nullptr, cellBlock = nullptr;
    if (inside && cells && blocks) {
      const MapTile& c = cells[cellY * width + cellX];
      if (c.block < blockCount) {
        cellTile = &c, cellBlock = &blocks[c.block];
        const uint32_t set = blockHeights(cellBlock->ref);
        if (sets && static_cast<int>(set) < setCount) heights = sets[set].h, base = 8 * c.height;
      }
    }
    const bool endCell = cellX == endCellX && cellY == endCellY;
    // Bands above bit 27 are never read.
    smokeWord = inside && smokeMap && !endCell ? smokeMap[cellY * width + cellX] & 0x0FFFFFFFu : 0;
    if ((cellX | cellY) < 0) {
      pageX = pageY = INT32_MIN, page = nullptr;
    } else if ((cellX >> 2) != pageX || (cellY >> 2) != pageY) {
      pageX = cellX >> 2, pageY = cellY >> 2;
      page = pages.of(cellX, cellY);
    }
    occupied = haveUnits ? cellQuarters(page, cellX, cellY) : nullptr;
    objectsDue = cellBlock && cellBlock->objects;
    plainCell = !occupied && !smokeWord;
  };
  const int32_t majorStep = (step.MajorX ? step.StepX : step.StepY) * 0x4000;
  const int32_t minorStep = step.MajorX ? step.StepY : step.StepX;
  const int32_t majorStart = step.MajorX ? sx : sy, minorStart = step.MajorX ? sy : sx;
  const int alongStride = (step.MajorX ? 1 : 4) * (majorStep > 0 ? 1 : -1);
  const int acrossStride = (step.MajorX ? 4 : 1) * minorStep;
  int32_t majorOffset = 0;
  int32_t minor = 0x8000;
  int32_t z = l->StartZ;
  int i = 0;
  // In a cell with no unit and no smoke a step only tests the ground: the
  // steps are taken in a tight loop as far as the walk stays in the cell, up
  // to the cell's end on the major axis and while the minor quarter stays
  // short of the cell's edge; the height index moves by one column or row a
  // step along the major axis, and by one the other way when the minor
  // quarter advances. The step at (x, y) is tested too unless it was already.
  // False when the ground closes the line.
  auto plainRun = [&](int32_t x, int32_t y, int qx, int qy, int32_t cellX, int32_t cellY, bool testThisStep,
                      int until) {
    int index = qy * 4 + qx;
    if (testThisStep && ((heights[index] + base) << 10) >= z) {
      l->SightCover[1] = l->FireCover[1] = kMaxCover;
      l->Result = i;
      return false;
    }
    const int32_t along = step.MajorX ? x : y;
    const int k = std::min(majorStep > 0 ? (0xFFFF - (along & 0xFFFF)) >> 14 : (along & 0xFFFF) >> 14, until - 1 - i);
    const int32_t minorCell = step.MajorX ? cellY : cellX;
    // The first minor quarter index whose point lies in the next cell.
    const int32_t edge = minorStep > 0 ? (((minorCell + 1) << 16) - minorStart + 0x3FFF) >> 14
                                       : ((minorStart - (minorCell << 16)) >> 14) + 1;
    const int64_t minorLimit = int64_t{edge} << 16;
    int done = 0;
    for (; done < k; ++done) {
      const int32_t next = minor + step.Slope;
      if (next >= minorLimit) break;
      if ((next >> 16) != (minor >> 16)) index += acrossStride;
      minor = next;
      index += alongStride;
      z += dz;
      if (((heights[index] + base) << 10) >= z) {
        l->SightCover[1] = l->FireCover[1] = kMaxCover;
        l->Result = i + done + 1;
        return false;
      }
    }
    i += done;
    majorOffset += done * majorStep;
    return true;
  };
  // The steps before `until`, one at a time; false when the ground closes the line.
  auto walkSteps = [&](int until) {
    for (; i < until; ++i) {
      minor += step.Slope;
      majorOffset += majorStep;
      const int32_t minorOffset = ((minor >> 16) << 14) * minorStep;
      const int32_t x = sx + (step.MajorX ? majorOffset : minorOffset);
      const int32_t y = sy + (step.MajorX ? minorOffset : majorOffset);
      z += dz;
      const int32_t cellX = x >> 16, cellY = y >> 16;
      if (cellX != walkCellX || cellY != walkCellY) enterCell(cellX, cellY);
      if (nearOwnCell) {
        if (std::abs(cellX - startCellX) <= 1 && std::abs(cellY - startCellY) <= 1) continue;
        nearOwnCell = false;
      }
      const int qx = (x >> 14) & 3, qy = (y >> 14) & 3;
      if (plainCell && !objectsDue) {
        if (!plainRun(x, y, qx, qy, cellX, cellY, true, until)) return false;
        continue;
      }
      const int32_t h = (heights[qy * 4 + qx] + base) << 10;
      if (h >= z) {
        l->SightCover[1] = l->FireCover[1] = kMaxCover;
        l->Result = i;
        return false;
      }
      if (occupied && z <= h + 0x4CCD) {
        const int u = occupied[qy * 16 + qx] >> 2;
        if (occupied[qy * 16 + qx] != 0 && u != l->Observer && u != l->Observed && !(counted & (uint64_t{1} << u))) {
          const TUnit& ou = _Unit[u];
          const bool skip = (kindOf(ou) == kFootKind && ou.State != 1) || !ou.HitBox;
          counted |= uint64_t{1} << u;
          if (!skip && unitHidesLine(*l, ou)) {
            l->SightCover[2] += coverRow(ou.CoverAttribute, 4 + observerClass);
            l->FireCover[2] += coverRow(ou.CoverAttribute, 7 + observerClass);
          }
        }
      }
      if (smokeWord && z >= 0) {
        const int n = static_cast<int>((smokeWord >> std::min(24, (z >> 16) & ~3)) & 15);
        if (n > 0) {
          l->SightCover[0] += 2 * n;
          l->FireCover[0] += 2 * n;
          l->Smoke += n;
        }
      }
      if (objectsDue) {
        objectsDue = false;
        addObjects(*l, x, y, cellTile, cellBlock, observerClass);
      }
      if (plainCell && !plainRun(x, y, qx, qy, cellX, cellY, false, until)) return false;
    }
    return true;
  };
  // Whole major-axis cells of steps are crossed at once where nothing but
  // ground lies under them and the ground stays below the line; the rest is
  // walked step by step.
  ClearRun run{cells,      blocks,    sets,        smokeMap,   width,       blockCount,  setCount,
               endCellX,   endCellY,  mapNotEmpty, haveUnits,  l->Observer, l->Observed, step.Steps,
               step.Slope, majorStep, minorStep,   majorStart, minorStart,  dz,          pages};
  run.endIndex = endCellY * width + endCellX;
  run.setsPresent = sets ? static_cast<uint32_t>(std::max(setCount, 0)) : 0;
  // The line's height runs from StartZ by dz a step; when it stays inside
  // 32 bits over every step the walk needs no guard against wrapping.
  const int64_t zEnd = int64_t{l->StartZ} + int64_t{step.Steps} * dz;
  const bool wholeCells = g_wholeCellWalk && cells && blocks && mapNotEmpty &&
                          std::min<int64_t>(l->StartZ, zEnd) > INT32_MIN &&
                          std::max<int64_t>(l->StartZ, zEnd) <= INT32_MAX;
  while (i < step.Steps) {
    if (!nearOwnCell) {
      WalkPoint p{i, minor, majorOffset, z};
      if (wholeCells && step.MajorX)
        run.crossWhole<true>(p);
      else if (wholeCells)
        run.crossWhole<false>(p);
      else if (step.MajorX)
        run.cross<true>(p);
      else
        run.cross<false>(p);
      i = p.i, minor = p.minor, majorOffset = p.majorOffset, z = p.z;
      if (i >= step.Steps) break;
    }
    const int32_t along = majorStart + majorOffset + majorStep;
    const int left = majorStep > 0 ? (0xFFFF - (along & 0xFFFF)) >> 14 : (along & 0xFFFF) >> 14;
    if (!walkSteps(std::min(i + left, step.Steps - 1) + 1)) return;
  }
}

float SpotChance(int flags, int s, int t, int b, int* station, int* immediateRange, float elapsed) {
  const TUnit& su = _Unit[s];
  TUnit& tu = _Unit[t];
  const UNITCSV* st = typeOf(su);
  const UNITCSV* tt = typeOf(tu);
  auto scale = [](float& v, float p) { v = v * p * 0.01f; };
  float v = (st && (st->OptionFlags & 0x800)) ? 120.0f : 100.0f;
  scale(v, static_cast<float>(std::max(0, 2 * visibility() - 100)));
  if (_mg.RealismSwitch[kSwitchReducedSpotting]) scale(v, static_cast<float>(_ai.ReducedSpottingFactor));
  const int metres = GetUnitDistance(s, t);
  const int sizeRow = tt ? tt->SpotSizeIndex : 0;
  if (flags & 0x01)
    scale(v, static_cast<float>(LookupCSVTableValue(&SpotTab, sizeRow, metres * _mg.DistScaleSpotting / 256, 1, 0)));
  if (flags & 0x02) {
    if (b > 100)
      v = 0;
    else
      scale(v, static_cast<float>(100 - b));
  }
  const bool player = su.PlayerPlatoonMember != 0;
  auto modifier = [](int row, int column) {
    return row >= 0 && row < CSVTABLE_ROWS ? SpotModifierTab.Rows[row][column] : 0;
  };
  if ((flags & 0x04) && !tu.IsMoving) scale(v, static_cast<float>(100 - modifier(kindOf(tu), player ? 7 : 1)));
  if ((flags & 0x08) && su.IsMoving) scale(v, static_cast<float>(100 - modifier(kindOf(su), player ? 8 : 2)));
  const int bearing = GetUnitBearing(s, t);
  const int hull = sectorOf(bearing - su.Heading);
  const int turret = sectorOf(bearing - su.TurretAngle - su.Heading);
  if (flags & 0x20) {
    int w;
    if (su.TargetClass == 0 && (su.Hatch & 2))
      w = 200;
    else if (st && st->HasTurret)
      w = (st->HullView[hull] + st->TurretView[turret] + 1) / 2;
    else
      w = st ? st->HullView[hull] : 0;
    scale(v, static_cast<float>(w));
  }
  int crew = 0;
  if (flags & 0x40) {
    *station = -1;
    if (su.CrewIndex < 0) {
      crew = GetCrewSkill(&su, 0, kSpotSkill);
    } else {
      int sums[5] = {-1, -1, -1, -1, -1};
      int sum = 0;
      for (int k = 0; k < 5; ++k) {
        const int sector = kTurretStation[k] ? turret : hull;
        if (!(kStationSectors[k] & (1 << sector))) continue;
        const int skill = GetCrewSkill(&su, k, kSpotSkill);
        sum += skill;
        sums[k] = sum;
        crew = std::max(crew, skill);
      }
      const int r = RandomIntMod(sum);
      for (int k = 0; k < 5; ++k)
        if (sums[k] >= 0 && sums[k] >= r) {
          *station = k;
          break;
        }
    }
    scale(v, static_cast<float>(crew));
  }
  if ((flags & 0x80) && tu.FiringTimer != 0) v += player ? 2.0f * static_cast<float>(tu.FiringSignature) : 50.0f;
  if (flags & 0x100) {
    const int32_t px = tu.PosX - 4 * sinW(bearing), py = tu.PosY + 4 * cosW(bearing);
    const int sum = SumBlockValueInSquare(&tu, px >> 16, py >> 16, 2);
    tu.ConcealSum = sum;
    scale(v, static_cast<float>(100 - std::min(75, sum / 4)));
  }
  int a = -1;
  if (flags & 0x200) a = modifier(sizeRow, 5) + (modifier(sizeRow, 6) - modifier(sizeRow, 5)) * crew / 100;
  if (flags & 0x400) {
    a = modifier(sizeRow, 3) + (modifier(sizeRow, 4) - modifier(sizeRow, 3)) * crew / 100;
    scale(v, _ai.SpotIdentifyModifier);
  }
  *immediateRange = b < 50 ? a : std::numeric_limits<int32_t>::min();
  if (v < 1.5f) v = 0;
  // A modifier of 0 counts as 1: no infinite chance.
  const float modifierValue = _ai.SpottingModifier != 0.0f ? _ai.SpottingModifier : 1.0f;
  return elapsed / 1024.0f * v / modifierValue;
}

int RoundReportedDistance(int g) {
  if (g >= 21 && g <= 139) return (g + 10) - (g + 10) % 20;
  if (g < 500) return (g + 25) - (g + 25) % 50;
  if (g < 1000) return (g + 50) - (g + 50) % 100;
  return (g + 100) - (g + 100) % 200;
}

void EstimateTargetPosition(int r, int t, int* clock, int* metres, int station) {
  const TUnit& leader = *leaderOf(_Unit[r]);
  const TUnit& tu = _Unit[t];
  uint16_t bearing = 0;
  uint32_t length = 0;
  GetAngleAndDistance((tu.PosX - leader.PosX) / 6554, (tu.PosY - leader.PosY) / 6554, &bearing, &length);
  int c = ((bearing - leader.Heading + 2731) & 0xFFFF) / 5462;
  *clock = c == 0 ? 12 : c;
  const int64_t dx = tu.PosX - leader.PosX, dy = tu.PosY - leader.PosY;
  const int m = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) / 6554.0);
  const TUnit* current = CurrentUnit ? CurrentUnit : &_Unit[r];
  const int skill = GetCrewSkill(current, station < 0 ? 0 : station, kSpotSkill);
  const int f = std::max(1, 20 - skill / 5);
  const int g = (100 - plat::rand15() % f) * m / 100;
  *metres = RoundReportedDistance(g);
}

void SendSpotReport(int r, int id, int t, int station) {
  if (!_Unit || !validIndex(r) || !validIndex(t)) return;
  const TUnit& ru = _Unit[r];
  int32_t blocking = SPOT_SPOTTED | SPOT_IDENTIFIED;
  if (id == 530 || id == 542) blocking = SPOT_SPOTTED;
  if (id == 531 || id == 543) blocking = SPOT_IDENTIFIED;
  if (_Platoon && ru.Platoon < MAXPLATOON) {
    const TPlatoon& p = _Platoon[ru.Platoon];
    for (int i = 0; i < std::min<int>(p.UnitCnt, 8); ++i)
      if (_SpottingMatrix[p.Member[i] % MAXUNIT][t] & blocking) return;
  }
  int clock = 0, metres = 0;
  if (id != 532 && id != 544) EstimateTargetPosition(r, t, &clock, &metres, station);
  const int record = static_cast<int>(_Unit[t].Type.off);
  const int place = ru.PlaceInPlatoonStart;
  switch (id) {
    case 530: SendGameMessage(1, 0, id, 0, clock, metres, 0, 0); break;
    case 531: SendGameMessage(1, 0, id, 0, record, clock, metres, 0); break;
    case 532: SendGameMessage(1, 0, id, 0, 0, 0, t, r); break;
    case 542: SendGameMessage(2, 0, id, 0, clock, metres, 0, place); break;
    case 543: SendGameMessage(2, 0, id, 0, record, clock, metres, place); break;
    case 544: SendGameMessage(2, 0, id, 0, 0, 0, t, place); break;
    default: break;
  }
}

namespace {

int targetBits(const TUnit* u, int32_t code, int32_t mask) {
  if (code >= 0) return 1;
  const int t = code & 0xFF;
  if (!u || !validIndex(t)) return 0;
  return (_SpottingMatrix[UnitIndex(u)][t] & mask) ? 1 : 0;
}

}  // namespace

int IsTargetSpotted(const TUnit* u, int32_t code) { return targetBits(u, code, SPOT_FIRELINE_MASK); }
int IsTargetInSight(const TUnit* u, int32_t code) { return targetBits(u, code, SPOT_INSIGHT_MASK); }

void DebugSightMap() {
  _mg.DebugSightMapRequest = 0;
  const int d = _mg.DebugUnit;
  if (!_Unit || !validIndex(d)) return;
  ClearMapOverlay(&MapOverlay);
  const TUnit& u = _Unit[d];
  const int ux = u.PosX >> 16, uy = u.PosY >> 16, range = sightRange();
  const int w = mapCells(_mg.MapWidth), h = mapCells(_mg.MapHeight);
  const MapTile* own = LandCellAt(ux, uy);
  const float eye = typeOf(u) ? typeOf(u)->Height : 0.0f;
  for (int y = std::max(0, uy - range + 1); y < std::min(h, uy + range); ++y)
    for (int x = std::max(0, ux - range + 1); x < std::min(w, ux + range); ++x) {
      const MapTile* cell = LandCellAt(x, y);
      TSightLine l{};
      l.Observer = d;
      l.Observed = -1;
      l.StartX = ux << 16, l.StartY = uy << 16;
      l.StartZ = (own ? own->height : 0) * 8192 + static_cast<int32_t>(eye * 6553.6f);
      l.EndX = x << 16, l.EndY = y << 16;
      l.EndZ = (cell ? cell->height : 0) * 8192;
      TraceSightLine(&l);
      const int sum = l.SightCover[0] + l.SightCover[1] + l.SightCover[2] + l.SightCover[3];
      SetMapOverlayCell(&MapOverlay, 4 * x, 4 * y, l.Result != -1 ? 2 : sum < 100 ? 3 : 5);
    }
}

void DebugFirePosition() {
  // The cover search in trace mode runs for the member of the player's platoon
  // the debug window has chosen; no window here chooses one, so only the
  // request is taken.
  _mg.DebugFirePositionRequest = 0;
}
