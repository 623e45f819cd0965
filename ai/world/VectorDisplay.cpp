// Lines are integer DDAs with a 16-bit fraction; every pixel write is
// checked against the clip rectangle, and lines reaching outside it are
// clipped first, so nothing is written outside the display.
#include "VectorDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/core/coMyGlobals.h"
#include "ai/core/InstallPaths.h"
#include "GroundMap.h"

namespace {

constexpr const char* kSource = "VectorDisplay";
// Ends the used list, so no object may have this number. kMaxObjects stops one below it, which
// keeps the highest object number, 0xFFFE, distinct from the end mark.
constexpr uint16_t kEnd = 0xFFFF;
constexpr int kMaxObjects = 0xFFFE;
constexpr int32_t kUnitKind = 0x30000;
constexpr int kPickedRecord = 0x324C;
constexpr int kScaleValue = 0x3204, kScaleFlag = 0x3208;
// Indexed by twice the gun slot plus one when that slot's AimFlag is set, so 16 entries serve
// eight slots.
constexpr int kSlotColours[16] = {10, 2, 11, 3, 9, 5, 12, 4, 11, 3, 10, 2, 5, 5, 5, 5};
constexpr int kHullShape[12] = {1, 7, 7, 4, 5, 5, 5, 4, 5, 5, 3, 6};
// A value of -1 means that no turret object is made for that kind.
constexpr int kTurretShape[12] = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Shared between renderObject and the line routines: renderObject sets the test point and clears
// the count before an object's segments, the lines add to the count, and the flag is dropped
// afterwards so that lines drawn elsewhere leave the count alone.
bool g_testActive;
int g_testX, g_testY, g_crossings;

struct ShapeDef {
  int points, segments;
};

// ---------------------------------------------------------------- pixels and lines

struct Pen {
  VECTORDISPLAY* vd;
  bool wide;  // 32-bit pixels
  // The colour table has 32 rows of 32 entries, brightness by row, so shade 31 with colour 5 reads
  // entry 31 * 32 + 5 = 997. The row offset is computed in 64 bits, and x indexes pixels, not
  // bytes.
  void plot(int x, int y, int shade, int colour) const {
    if (x < vd->ClipLeft || x > vd->ClipRight || y < vd->ClipTop || y > vd->ClipBottom) return;
    uint8_t* fb = vd->FrameBuffer;
    if (!fb) return;
    const int32_t value = vd->Colour[(shade & 31) * 32 + (colour & 31)];
    uint8_t* row = fb + static_cast<int64_t>(y) * vd->RowBytes;
    if (wide)
      reinterpret_cast<uint32_t*>(row)[x] = static_cast<uint32_t>(value);
    else
      reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
  }
};

// Counts a line that passes at or left of the test point on the test point's row. Callers must
// pass the upper end first, so dy is not negative. The row range leaves out the lower end, so a
// corner shared by two stacked edges counts once, and horizontal lines never count. From (0,0) to
// (10,10) with the test point (6,5), 60 >= 50 counts.
void mouseCrossing(int x0, int y0, int dx, int dy) {
  if (!g_testActive || g_testY < y0 || g_testY >= y0 + dy) return;
  if (int64_t{g_testX - x0} * dy >= int64_t{dx} * (g_testY - y0)) ++g_crossings;
}

void plainLine(const Pen& pen, int x0, int y0, int x1, int y1) {
  if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
  const int colour = _vdColor;
  pen.plot(x0, y0, 31, colour);
  const int dx = x1 - x0, n = std::abs(dx), dy = y1 - y0;
  if (dx == 0 && dy == 0) return;
  mouseCrossing(x0, y0, dx, dy);
  const int sx = dx < 0 ? -1 : 1;
  int64_t acc = 0;
  int x = x0, y = y0;
  if (n < dy) {
    // The line is steeper than it is wide, so the step f stays below 0x10000 and x moves by at
    // most one pixel per row. With n = 3 and dy = 10, f is 19660; the fourth step reaches 78640,
    // moves x and leaves 13104.
    const int64_t f = (int64_t{n} << 16) / dy;
    for (int i = 0; i < dy - 1; ++i) {
      acc += f;
      ++y;
      if (acc >= 0x10000) x += sx, acc &= 0xFFFF;
      pen.plot(x, y, 31, colour);
    }
  } else {
    // Here n is at least dy and not zero, so the division holds. An exact diagonal gives f =
    // 0x10000, which carries on each step and moves y along with x.
    const int64_t f = (int64_t{dy} << 16) / n;
    for (int i = 0; i < n - 1; ++i) {
      acc += f;
      x += sx;
      if (acc >= 0x10000) ++y, acc &= 0xFFFF;
      pen.plot(x, y, 31, colour);
    }
  }
  pen.plot(x1, y1, 31, colour);
}

void aaLine(const Pen& pen, int x0, int y0, int x1, int y1) {
  if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
  const int colour = _vdColor;
  pen.plot(x0, y0, 31, colour);
  const int dx = x1 - x0, n = std::abs(dx), dy = y1 - y0;
  if (dx == 0 && dy == 0) return;
  mouseCrossing(x0, y0, dx, dy);
  const int sx = dx < 0 ? -1 : 1;
  // Horizontal, vertical and exactly diagonal lines hit whole pixels, so they need no blending.
  // Taking them out here also keeps f below 0x10000 in both branches below, as the 16-bit fraction
  // requires.
  if (dy == 0 || dx == 0 || n == dy) {
    const int steps = dy == 0 ? n : dy;
    for (int i = 1; i <= steps; ++i)
      pen.plot(x0 + (dx == 0 ? 0 : sx * i), y0 + (dy == 0 ? 0 : i), 31, colour);
    return;
  }
  int64_t acc = 0;
  int x = x0, y = y0;
  if (n < dy) {
    const int64_t f = (int64_t{n} << 16) / dy;
    for (int i = 0; i < dy - 1; ++i) {
      acc += f;
      if (acc > 0xFFFF) acc &= 0xFFFF, x += sx;
      ++y;
      // The top five bits of the fraction split the brightness between the two pixels the line
      // passes between. A fraction of 0x8000 gives w = 16, hence shades 15 and 16; the two always
      // add up to 31.
      const int w = static_cast<int>(acc >> 11);
      pen.plot(x, y, 31 - w, colour);
      pen.plot(x + sx, y, w, colour);
    }
  } else {
    const int64_t f = (int64_t{dy} << 16) / n;
    for (int i = 0; i < n - 1; ++i) {
      acc += f;
      if (acc > 0xFFFF) acc &= 0xFFFF, ++y;
      x += sx;
      const int w = static_cast<int>(acc >> 11);
      pen.plot(x, y, 31 - w, colour);
      pen.plot(x, y + 1, w, colour);
    }
  }
  pen.plot(x0, y0, 31, 1);
  pen.plot(x1, y1, 31, 1);
}

// Hands the four clip fields over as an array, which needs them to stay adjacent in VECTORDISPLAY
// in the order left, top, right, bottom that ClipLineToRect reads.
const int* clipRect(const VECTORDISPLAY* vd) { return &vd->ClipLeft; }

// The exported line routines clip a line that reaches outside the display first.
void exportedLine(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1, bool aa, bool wide) {
  if (!vd) return;
  if (!ClipLineToRect(&x0, &y0, &x1, &y1, clipRect(vd))) return;
  const Pen pen{vd, wide};
  if (aa)
    aaLine(pen, x0, y0, x1, y1);
  else
    plainLine(pen, x0, y0, x1, y1);
}

void clippedAALine(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1) {
  exportedLine(vd, x0, y0, x1, y1, true, vd->BitsPerPixel != 16);
}

// The line routines take their colour from the global _vdColor, not from an argument, so it must
// be set before the call. It keeps this value afterwards.
void mapLine(VECTORDISPLAY* vd, int32_t ax, int32_t ay, int32_t bx, int32_t by, int colour) {
  int x0, y0, x1, y1;
  MapToScreen(ax, ay, &x0, &y0);
  MapToScreen(bx, by, &x1, &y1);
  _vdColor = colour;
  clippedAALine(vd, x0, y0, x1, y1);
}

void mapBox(VECTORDISPLAY* vd, int32_t ax, int32_t ay, int32_t bx, int32_t by, int colour) {
  mapLine(vd, ax, ay, bx, ay, colour);
  mapLine(vd, bx, ay, bx, by, colour);
  mapLine(vd, bx, by, ax, by, colour);
  mapLine(vd, ax, by, ax, ay, colour);
}

// ---------------------------------------------------------------- symbol shapes

struct P {
  int x, y;
};
struct S {
  int a, b;
};

// First point and first segment of each symbol shape in the display's arrays.
constexpr int kFirstPoint[VD_SYMBOL_SHAPES] = {0, 14, 26, 38, 58, 70, 78, 94};
constexpr int kFirstSegment[VD_SYMBOL_SHAPES] = {0, 14, 34, 40, 60, 69, 76, 89};

// The start positions come from the tables, whatever point and segment hold on entry. Segment ends
// are given relative to the shape and stored as indices into the whole Point array: segment {0, 1}
// of shape 2 becomes points 26 and 27.
void addShape(VECTORDISPLAY* vd, int shape, const P* pts, int np, const S* segs, int ns, int& point, int& segment) {
  point = kFirstPoint[shape];
  segment = kFirstSegment[shape];
  vd->Shape[shape] = {static_cast<int16_t>(point), static_cast<int16_t>(segment), static_cast<int16_t>(np),
                      static_cast<int16_t>(ns)};
  for (int i = 0; i < np; ++i) vd->Point[point + i] = {pts[i].x, pts[i].y, 0, 0};
  for (int i = 0; i < ns; ++i)
    vd->Segment[segment + i] = {static_cast<int16_t>(point + segs[i].a), static_cast<int16_t>(point + segs[i].b)};
  point += np;
  segment += ns;
}

template <int N>
void closedLoop(S (&segs)[N], int n) {
  for (int i = 0; i < n; ++i) segs[i] = {i, (i + 1) % n};
}

// ---------------------------------------------------------------- diagnostic layers of the AI display

const uint8_t* unitBytes(const TUnit& u) { return reinterpret_cast<const uint8_t*>(&u); }
// Copying the bytes reads a value at a raw offset without depending on its alignment or breaking
// the aliasing rules.
int32_t unitInt(const TUnit& u, int offset) {
  int32_t v;
  std::memcpy(&v, unitBytes(u) + offset, 4);
  return v;
}
float unitFloat(const TUnit& u, int offset) {
  float v;
  std::memcpy(&v, unitBytes(u) + offset, 4);
  return v;
}

void drawAreas(VECTORDISPLAY* vd) {
  if (!_Area || !_Node) return;
  for (int i = 0; i < MAXAREA; ++i) {
    const TArea& a = _Area[i];
    if (!a.Name[0] || a.NodeA >= MAXNODE || a.NodeB >= MAXNODE) continue;
    mapBox(vd, _Node[a.NodeA].X, _Node[a.NodeA].Y, _Node[a.NodeB].X, _Node[a.NodeB].Y, 8);
  }
}

void drawPlatoonBoxes(VECTORDISPLAY* vd) {
  if (!_Platoon || !_ai.DispPlatoonCollision) return;
  for (int i = 0; i < MAXPLATOON; ++i) {
    const TPlatoon& p = _Platoon[i];
    if (!p.Name[0] || !reinterpret_cast<const uint8_t*>(&p)[182]) continue;
    mapBox(vd, p.BoxInner[0], p.BoxInner[1], p.BoxInner[2], p.BoxInner[3], 1);
    mapBox(vd, p.BoxOuter[0], p.BoxOuter[1], p.BoxOuter[2], p.BoxOuter[3], 2);
  }
}

// Marks the gun range on the line from a target back towards the unit. A negative SlotOrder holds
// a unit index in its low 16 bits, while bit 30 selects a point stored in the unit itself.
void drawGunSlots(VECTORDISPLAY* vd) {
  for (int i = 0; i < MAXUNIT; ++i) {
    const TUnit& u = _Unit[i];
    if (u.State != 1) continue;
    for (int s = 0; s < UNIT_GUN_SLOTS; ++s) {
      const int32_t target = u.SlotOrder[s], r = u.SlotRange[s];
      if (target == 0 || r <= 0) continue;
      int32_t tx, ty;
      if (target < 0) {
        const int t = target & 0xFFFF;
        if (t >= MAXUNIT) continue;
        tx = _Unit[t].PosX, ty = _Unit[t].PosY;
      } else if (target & 0x40000000) {
        tx = unitInt(u, 0xF80), ty = unitInt(u, 0xF98);
      } else {
        continue;  // a positive word without bit 30 names no point
      }
      // Distances are taken in 1024ths of the way from target to unit, and the line covers the
      // last 256 of them up to r. With a gap of 102400 and r = 512, dx is 100 and the line runs
      // from 25600 to 51200 off the target. Ranges under 256 start at the target.
      const int64_t dx = (int64_t{u.PosX} - tx) / 1024, dy = (int64_t{u.PosY} - ty) / 1024;
      const int64_t k0 = std::max(r - 256, 0);
      mapLine(vd, static_cast<int32_t>(tx + k0 * dx), static_cast<int32_t>(ty + k0 * dy), static_cast<int32_t>(tx + r * dx),
              static_cast<int32_t>(ty + r * dy), kSlotColours[2 * s + (u.AimFlag[s] ? 1 : 0)]);
    }
  }
}

void drawYields(VECTORDISPLAY* vd) {
  for (int a = 0; a < MAXUNIT; ++a)
    for (int b = a + 1; b < MAXUNIT; ++b) {
      // Starting b above a visits a pair once, so both directions are read together. The arrow
      // leaves unit a when its two low bits hold 2, and otherwise leaves unit b. DrawArrow16 takes
      // no display and draws on AIDisplay, which is the display this layer is called for.
      const int ab = unitBytes(_Unit[a])[0x355 + b] & 3, ba = unitBytes(_Unit[b])[0x355 + a] & 3;
      if (!ab && !ba) continue;
      const TUnit& from = ab == 2 ? _Unit[a] : _Unit[b];
      const TUnit& to = ab == 2 ? _Unit[b] : _Unit[a];
      int x0, y0, x1, y1;
      MapToScreen(from.PosX, from.PosY, &x0, &y0);
      MapToScreen(to.PosX, to.PosY, &x1, &y1);
      _vdColor = 2;
      DrawArrow16(x0, y0, x1, y1, 8);
    }
  for (int i = 0; i < MAXUNIT; ++i) {
    const int32_t* box = _Unit[i].FireArea;
    if (box[0] || box[1] || box[2] || box[3]) mapBox(vd, box[0], box[1], box[2], box[3], 5);
  }
}

void drawTracks(VECTORDISPLAY* vd) {
  for (int i = 0; i < MAXUNIT; ++i) {
    const TUnit& u = _Unit[i];
    if (u.State != 1) continue;
    for (int k = 0; k + 1 < 64; ++k) {
      const int32_t* a = u.Track[k];
      const int32_t* b = u.Track[k + 1];
      // A point with both coordinates zero counts as an empty entry, so a line needs two filled
      // neighbours.
      if ((a[0] || a[1]) && (b[0] || b[1])) mapLine(vd, a[0], a[1], b[0], b[1], 5);
    }
  }
}

void drawWayPoints(VECTORDISPLAY* vd, const TUnit& u, int list, int colour) {
  if (!_AIWayPoint) return;
  int32_t x = u.PosX, y = u.PosY;
  uint32_t at = u.CurrentWP[list];
  // The index is unsigned, so a negative Next becomes a huge number and ends the walk like one
  // past the array. The step limit ends a list that loops back on itself.
  for (int steps = 0; at < MAXAIWAYPOINT && steps < MAXAIWAYPOINT; ++steps) {
    const AIWAYPOINT& w = _AIWayPoint[at];
    mapLine(vd, x, y, w.X, w.Y, colour);
    x = w.X, y = w.Y;
    at = static_cast<uint32_t>(w.Next);
  }
}

void drawSymbolModeLines(VECTORDISPLAY* vd) {
  const int mode = _mg.SymbolMode;
  int nation = -1;
  // Mode 3 takes the nation of the first unit whose byte 0x20 is set and then shows the units of
  // that nation. With no such unit, nation stays -1 and nothing is chosen.
  for (int i = 0; i < MAXUNIT && mode == 3 && nation < 0; ++i)
    if (unitBytes(_Unit[i])[0x20]) nation = _Unit[i].Nation;
  for (int i = 0; i < MAXUNIT; ++i) {
    const TUnit& u = _Unit[i];
    const bool chosen = (mode == 1 && unitBytes(u)[0x20]) || (mode == 3 && nation >= 0 && u.Nation == nation) ||
                        (mode == 4 && u.State == 1);
    if (!chosen) continue;
    const int colour = _NatColor[u.Nation == 1 ? 1 : 0][0];
    if (unitBytes(u)[0x88] && _mg.VDSwitch[0])
      mapLine(vd, static_cast<int32_t>(unitFloat(u, 0x1144) * 65536.0f), static_cast<int32_t>(unitFloat(u, 0x1148) * 65536.0f),
              static_cast<int32_t>(unitFloat(u, 0x114C) * 65536.0f), static_cast<int32_t>(unitFloat(u, 0x1150) * 65536.0f),
              colour);
    for (int list = 0; list < 3; ++list)
      if (_mg.VDSwitch[list]) drawWayPoints(vd, u, list, 5 + list);
  }
}

void drawDiagnostics(VECTORDISPLAY* vd) {
  // The layers below index _Unit without testing it themselves, so this check has to come first.
  if (!_Unit) return;
  drawAreas(vd);
  drawPlatoonBoxes(vd);
  drawGunSlots(vd);
  if (_mg.VDSwitch[4]) drawYields(vd);
  if (_mg.VDSwitch[0]) drawTracks(vd);
  drawSymbolModeLines(vd);
}

// ---------------------------------------------------------------- objects

int baseScale(const VECTORDISPLAY* vd) {
  if (!vd->MapMode) return 512;
  const int v = MgInt(kScaleValue);
  if (MgInt(kScaleFlag)) return (v + 256) / 8;
  // Keeping p within 1 to 32 means 32 / p cannot be zero. That division is in integers, so the
  // scale moves in steps: p from 11 to 16 gives 2, and v = 256 then gives 819.2 / 2, cut to 409.
  const int p = std::clamp(MgInt(gmview::kPixelsPerCell), 1, 32);
  return static_cast<int>(v * 3.2 / (32 / p));
}

void unitMarks(VDOBJECT& o, const VDPOSITION& pos) {
  // Bit 0 is the mouse result of the last drawing and must survive, because the colour is chosen
  // from it. The other bits are built afresh from the unit.
  o.State &= 1;
  if (!_Unit || pos.Unit < 0 || pos.Unit >= MAXUNIT) return;
  const TUnit& u = _Unit[pos.Unit];
  if (pos.Kind == kUnitKind && unitBytes(u)[0x20]) o.State |= 2;
  if (unitBytes(u)[0xC8]) o.State |= 4;
}

void renderObject(VECTORDISPLAY* vd, int n) {
  VDOBJECT* objects = vd->vdObject;
  VDOBJECT& o = objects[n];
  VDPOSITION* pos = o.Position;
  if (!pos || o.Shape < 0 || o.Shape >= VD_MAXSHAPE) return;
  const int s = baseScale(vd);
  if (vd->MapMode) unitMarks(o, *pos);
  // Scales are fixed point with 256 as 1.0, so the product of two of them is shifted back by 8:
  // 512 with a ScaleX of 256 stays 512.
  const int mx = s * o.ScaleX >> 8, my = s * o.ScaleY >> 8;
  int X, Y, base = 0;
  // Uses the parent's ScreenX, ScreenY and Angle as just computed, so the parent must come earlier
  // in the used list. CreateVDObject appends at the end, which gives that order when the parent is
  // created first. Numbers below 1 mean no parent.
  if (o.Parent >= 1 && o.Parent <= vd->ObjectCount) {
    const VDOBJECT& parent = objects[o.Parent];
    // Position has 16 fraction bits and the scale 8. Dropping 8 bits first and 16 after the
    // product leaves whole pixels: X = 0x30000 (3.0) with mx = 512 (2.0) gives 768 * 512 >> 16 =
    // 6.
    const int ox = static_cast<int>(int64_t{mx} * (pos->X >> 8) >> 16), oy = static_cast<int>(int64_t{my} * (pos->Y >> 8) >> 16);
    X = parent.ScreenX, Y = parent.ScreenY, base = parent.Angle;
    if (base) {
      const int sa = _mg.SinTabB[(base & 0xFFFF) >> 5], ca = _mg.CosTabB[(base & 0xFFFF) >> 5];
      X += (oy * sa + ox * ca) >> 7;
      Y += (oy * ca - ox * sa) >> 7;
    } else {
      X += ox, Y += oy;
    }
  } else if (vd->MapMode) {
    MapToScreen(pos->X, pos->Y, &X, &Y);
  } else {
    X = pos->X, Y = pos->Y;
  }
  o.ScreenX = X, o.ScreenY = Y;
  // A full turn is 65536, so the mask wraps the sum: 0xC000 + 0x8000 becomes 0x4000. Shifting by 5
  // then gives a table index from 0 to 2047.
  o.Angle = (base + pos->Angle) & 0xFFFF;
  const int sn = _mg.SinTabB[o.Angle >> 5], cs = _mg.CosTabB[o.Angle >> 5];
  const VDSHAPE& shape = vd->Shape[o.Shape];
  if (shape.FirstPoint < 0 || shape.PointCount < 0 || shape.FirstPoint + shape.PointCount > VD_MAXPOINT) return;
  int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (int k = 0; k < shape.PointCount; ++k) {
    VDPOINT& p = vd->Point[shape.FirstPoint + k];
    const int xp = mx * p.X >> 8, yp = my * p.Y >> 8;
    p.ScreenX = X + ((sn * yp + cs * xp) >> 15);
    p.ScreenY = Y + ((cs * yp - sn * xp) >> 15);
    minX = std::min(minX, p.ScreenX), maxX = std::max(maxX, p.ScreenX);
    minY = std::min(minY, p.ScreenY), maxY = std::max(maxY, p.ScreenY);
  }
  // Leaves when the bounding box misses the clip rectangle. A shape without points also leaves
  // here, because minX is still INT32_MAX. The screen position and angle are already stored, so
  // children of an unseen parent are still placed.
  if (maxX < vd->ClipLeft || minX > vd->ClipRight || maxY < vd->ClipTop || minY > vd->ClipBottom) return;
  // A point outside the bounding box cannot lie inside the outline, so crossings are counted only
  // when the box contains it.
  const bool testing = o.MouseTest && vd->TestX >= minX && vd->TestX <= maxX && vd->TestY >= minY && vd->TestY <= maxY;
  const bool straddles = minX < vd->ClipLeft || maxX > vd->ClipRight || minY < vd->ClipTop || maxY > vd->ClipBottom;
  const int state = o.State;
  // The colour comes from the state before this drawing's mouse test, so a change of bit 0 shows
  // in the colour at the next drawing.
  if (state == 0) _vdColor = o.Colour[0];
  else if (state == 1) _vdColor = o.Colour[1];
  else if (state <= 7) _vdColor = o.Colour[2];
  const Pen pen{vd, vd->BitsPerPixel != 16};
  g_crossings = 0;
  g_testActive = testing;
  g_testX = vd->TestX, g_testY = vd->TestY;
  for (int k = 0; k < shape.SegmentCount; ++k) {
    const int si = shape.FirstSegment + k;
    if (si < 0 || si >= VD_MAXSEGMENT) break;
    const VDSEGMENT& seg = vd->Segment[si];
    if (seg.A < 0 || seg.A >= VD_MAXPOINT || seg.B < 0 || seg.B >= VD_MAXPOINT) continue;
    int x0 = vd->Point[seg.A].ScreenX, y0 = vd->Point[seg.A].ScreenY;
    int x1 = vd->Point[seg.B].ScreenX, y1 = vd->Point[seg.B].ScreenY;
    if (straddles && !ClipLineToRect(&x0, &y0, &x1, &y1, clipRect(vd))) continue;
    if (o.AntiAliased) aaLine(pen, x0, y0, x1, y1);
    else plainLine(pen, x0, y0, x1, y1);
  }
  g_testActive = false;
  // An odd number of crossings means that the test point lies inside a closed outline. In a plain
  // square, a point inside has one edge to its left and a point to the right has two.
  o.State = static_cast<uint8_t>((o.State & ~1) | (g_crossings & 1));
  // Outside map mode the result goes into bit 0 of the position's Flags. In map mode the position
  // itself is recorded, and a later hit replaces an earlier one, so the object drawn last wins.
  if (!vd->MapMode)
    pos->Flags = static_cast<uint16_t>((pos->Flags & ~1) | (o.State & 1));
  else if (o.State & 1)
    *reinterpret_cast<Ptr32<void>*>(&MgByte(kPickedRecord)) = static_cast<void*>(pos);
}

}  // namespace

VECTORDISPLAY* AIDisplay() { return reinterpret_cast<VECTORDISPLAY*>(_mg.VectorDisplay); }
int VDCrossings() { return g_crossings; }

void InitVectorDisplay(VECTORDISPLAY* vd, int count) {
  if (!vd) return;
  if (vd->Initialised) {
    _AddToLog(1, "InitVectordisplay", "VectorDisplay already Initialized");
    return;
  }
  if (count < 1 || count > kMaxObjects) {
    _AddToLog(0, "InitVectordisplay", "Object count %d refused", count);
    return;
  }
  // Object numbers run from 1 to count. Slot 0 is kept as the head of the used list, which is why
  // the arrays have one entry more and why 0 can mean failure.
  const int slots = count + 1;
  vd->FreeVdObject = static_cast<uint16_t*>(myCalloc(slots * 2, kSource, __LINE__, "vd->FreeVdObject", "uint16", MEMID_VD));
  vd->UsedVdObject = static_cast<uint16_t*>(myCalloc(slots * 2, kSource, __LINE__, "vd->UsedVdObject", "uint16", MEMID_VD));
  vd->vdObject = static_cast<VDOBJECT*>(myCalloc(slots * static_cast<int>(sizeof(VDOBJECT)), kSource, __LINE__,
                                                 "vd->vdObject", "VDOBJECT", MEMID_VD));
  // ShutDownVectorDisplay tests the pointers one by one, so it can also clean up when just some of
  // the allocations succeeded.
  if (!vd->FreeVdObject || !vd->UsedVdObject || !vd->vdObject) {
    ShutDownVectorDisplay(vd);
    return;
  }
  uint16_t* free = vd->FreeVdObject;
  // The free list is a stack taken from its end. With count = 3 it holds 3, 2, 1, so object 1 is
  // handed out first.
  for (int i = 0; i < count; ++i) free[i] = static_cast<uint16_t>(count - i);
  vd->FreeCount = count;
  vd->ObjectCount = count;
  vd->UsedVdObject.get()[0] = kEnd;
  vd->LastObject = 0;
  vd->Initialised = 1;
}
void _InitVectorDisplay(VECTORDISPLAY* vd, int count) { InitVectorDisplay(vd, count); }

void ShutDownVectorDisplay(VECTORDISPLAY* vd) {
  if (!vd) return;
  if (vd->FreeVdObject) myFree(vd->FreeVdObject, kSource, __LINE__, "vd->FreeVdObject");
  if (vd->UsedVdObject) myFree(vd->UsedVdObject, kSource, __LINE__, "vd->UsedVdObject");
  if (vd->vdObject) myFree(vd->vdObject, kSource, __LINE__, "vd->vdObject");
  vd->FreeVdObject = nullptr;
  vd->UsedVdObject = nullptr;
  vd->vdObject = nullptr;
  vd->FreeCount = vd->LastObject = vd->ObjectCount = 0;
  vd->Initialised = 0;
}
void _ShutDownVectorDisplay(VECTORDISPLAY* vd) { ShutDownVectorDisplay(vd); }

// Colour file: a BMP whose 54 header bytes are followed by 32 palette entries
// of blue, green, red and a reserved byte.
VECTORDISPLAY* InitVDColorPal(VECTORDISPLAY* vd, const char* fileName) {
  if (!vd) return vd;
  uint8_t palette[128];
  bool read = false;
  char path[1024];
  if (fileName && DataFilePath(0, fileName, path, sizeof path))
    if (FILE* f = myOpen(path, "rb")) {
      read = std::fseek(f, 54, SEEK_SET) == 0 && std::fread(palette, 1, sizeof palette, f) == sizeof palette;
      std::fclose(f);
    }
  if (!read) {
    _AddToLog(0, "InitVDColorPal", "%s not usable: grey colours", fileName ? fileName : "");
    // The fallback spreads 32 greys from black to white: entry 16 becomes 16 * 255 / 31 = 131 and
    // entry 31 becomes 255.
    for (int c = 0; c < 32; ++c) std::memset(palette + c * 4, c * 255 / 31, 3), palette[c * 4 + 3] = 0;
  }
  const int alpha = (255 >> (vd->RightShift[3] & 31)) << (vd->LeftShift[3] & 31);
  // Builds the brightness rows that Pen::plot indexes by shade. Row 31 (s = 32) keeps the full
  // colour, and row 0 has a 32nd of it.
  for (int s = 1; s <= 32; ++s)
    for (int c = 0; c < 32; ++c) {
      int entry = alpha;
      for (int k = 0; k < 3; ++k) {  // red, green, blue; the file holds blue, green, red
        const int component = palette[c * 4 + 2 - k];
        // Darkens the component, drops its low bits and moves it into place for the pixel format.
        // A component of 200 at s = 16 becomes 100; with shifts of 3 and 11 it gives 12 << 11 =
        // 24576.
        entry |= (((component * s) >> 5) >> (vd->RightShift[k] & 31)) << (vd->LeftShift[k] & 31);
      }
      vd->Colour[(s - 1) * 32 + c] = entry;
    }
  return vd;
}
VECTORDISPLAY* _InitVDColorPal(VECTORDISPLAY* vd, const char* fileName) { return InitVDColorPal(vd, fileName); }

int CreateVDObject(VECTORDISPLAY* vd, int shape, VDPOSITION* position, int parent, int colour0, int colour1,
                   int colour2, int owner, int flags) {
  if (!vd || !vd->Initialised || vd->FreeCount <= 0) return 0;
  if (shape < 0 || shape >= VD_MAXSHAPE) {
    _AddToLog(0, "CreateVDObject", "Shape %d refused", shape);
    return 0;
  }
  const int n = vd->FreeVdObject.get()[--vd->FreeCount];
  uint16_t* used = vd->UsedVdObject;
  // Appends at the tail, so new objects are drawn over older ones. In an empty list LastObject is
  // 0, and this writes the head entry.
  used[vd->LastObject] = static_cast<uint16_t>(n);
  used[n] = kEnd;
  vd->LastObject = n;
  VDOBJECT& o = vd->vdObject.get()[n];
  o = VDOBJECT{};
  o.Shape = static_cast<int16_t>(shape);
  o.ScaleX = o.ScaleY = 256;
  // The pointer is kept and read again at each rendering, so the position must live as long as the
  // object; moving it moves the symbol.
  o.Position = position;
  o.Parent = parent;
  o.AntiAliased = flags & 1 ? 1 : 0;
  o.MouseTest = flags & 2 ? 1 : 0;
  o.Colour[0] = static_cast<uint8_t>(colour0);
  o.Colour[1] = static_cast<uint8_t>(colour1);
  o.Colour[2] = static_cast<uint8_t>(colour2);
  o.Owner = static_cast<uint8_t>(owner);
  return n;
}
int _CreateVDObject(VECTORDISPLAY* vd, int shape, VDPOSITION* position, int parent, int c0, int c1, int c2, int owner,
                    int flags) {
  return CreateVDObject(vd, shape, position, parent, c0, c1, c2, owner, flags);
}

void DestroyVDObject(VECTORDISPLAY* vd, int n) {
  if (!vd || !vd->Initialised) return;
  uint16_t* used = vd->UsedVdObject;
  int prev = 0;
  // The list links forward only, so the walk starts at the head and carries the predecessor along
  // for unlinking. The step count stops it if the links form a loop.
  for (int steps = 0, cur = used[0]; cur != kEnd && cur <= vd->ObjectCount && steps <= vd->ObjectCount;
       prev = cur, cur = used[cur], ++steps) {
    if (cur != n) continue;
    used[prev] = used[n];
    // When the last object goes, the tail moves back to its predecessor, or to 0 when the list
    // becomes empty, so the next append links correctly.
    if (vd->LastObject == n) vd->LastObject = prev;
    vd->FreeVdObject.get()[vd->FreeCount++] = static_cast<uint16_t>(n);
    return;
  }
  _AddToLog(0, "DestroyVDObject", "Object not found");
}
void _DestroyVDObject(VECTORDISPLAY* vd, int n) { DestroyVDObject(vd, n); }

void RenderVectorDisplay(VECTORDISPLAY* vd) {
  if (!vd || !vd->Initialised) return;
  const bool aiDisplay = vd == AIDisplay();
  // The diagnostic layers come first so that the symbols are drawn over them. The picked record is
  // cleared after that, so it holds a hit from this pass or null.
  if (aiDisplay) drawDiagnostics(vd);
  *reinterpret_cast<Ptr32<void>*>(&MgByte(kPickedRecord)) = nullptr;
  const uint16_t* used = vd->UsedVdObject;
  for (int steps = 0, n = used[0]; n != kEnd && n >= 1 && n <= vd->ObjectCount && steps < vd->ObjectCount;
       n = used[n], ++steps)
    renderObject(vd, n);
  // The shot-line rings of the units (switch 3) come with the gunnery records.
}
void _RenderVectorDisplay(VECTORDISPLAY* vd) { RenderVectorDisplay(vd); }

// The name fixes the pixel width here and in the three variants below; BitsPerPixel is not
// consulted, so the caller must pick the one matching the frame buffer.
void DrawLine16(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1) { exportedLine(vd, x0, y0, x1, y1, false, false); }
void _DrawLine16(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1) { DrawLine16(vd, x0, y0, x1, y1); }
void DrawLine32(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1) { exportedLine(vd, x0, y0, x1, y1, false, true); }
void _DrawLine32(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1) { DrawLine32(vd, x0, y0, x1, y1); }
void DrawAALine16(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1) { exportedLine(vd, x0, y0, x1, y1, true, false); }
void _DrawAALine16(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1) { DrawAALine16(vd, x0, y0, x1, y1); }
void DrawAALine32(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1) { exportedLine(vd, x0, y0, x1, y1, true, true); }
void _DrawAALine32(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1) { DrawAALine32(vd, x0, y0, x1, y1); }

// Returns 1 when the line lies inside and is unchanged, 2 when it was shortened, and 0 when
// nothing is to be drawn. With the rectangle 0, 0, 99, 99, the line (-10,0) to (10,20) has its
// first end moved to (0,10) and returns 2.
int ClipLineToRect(int* x0, int* y0, int* x1, int* y1, const int rect[4]) {
  const int left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
  auto code = [&](int x, int y) {
    return (x < left ? 1 : 0) | (x > right ? 2 : 0) | (y < top ? 4 : 0) | (y > bottom ? 8 : 0);
  };
  int c0 = code(*x0, *y0), c1 = code(*x1, *y1);
  if (!c0 && !c1) return 1;
  for (int pass = 0; pass < 8 && (c0 || c1); ++pass) {
    // A shared bit means that both ends lie beyond the same edge. Past this test the ends differ
    // in the coordinate being cut, so the divisions below cannot be by zero.
    if (c0 & c1) return 0;
    const bool first = c0 != 0;
    const int c = first ? c0 : c1;
    const int64_t ax = *x0, ay = *y0, bx = *x1, by = *y1;
    int64_t x, y;
    if (c & 4) x = ax + (bx - ax) * (top - ay) / (by - ay), y = top;
    else if (c & 8) x = ax + (bx - ax) * (bottom - ay) / (by - ay), y = bottom;
    else if (c & 2) y = ay + (right - ax) * (by - ay) / (bx - ax), x = right;
    else y = ay + (left - ax) * (by - ay) / (bx - ax), x = left;
    x = std::clamp<int64_t>(x, INT32_MIN, INT32_MAX);
    y = std::clamp<int64_t>(y, INT32_MIN, INT32_MAX);
    if (first) *x0 = static_cast<int>(x), *y0 = static_cast<int>(y), c0 = code(*x0, *y0);
    else *x1 = static_cast<int>(x), *y1 = static_cast<int>(y), c1 = code(*x1, *y1);
  }
  return (c0 || c1) ? 0 : 2;
}

void DrawClippedAALine16(int x0, int y0, int x1, int y1) { clippedAALine(AIDisplay(), x0, y0, x1, y1); }

void DrawArrow16(int x0, int y0, int x1, int y1, int len) {
  DrawClippedAALine16(x0, y0, x1, y1);
  const float dx = static_cast<float>(x1 - x0), dy = static_cast<float>(y1 - y0);
  const float l = std::sqrt(dx * dx + dy * dy);
  // A zero length has no direction to divide by, so just the point itself has been drawn.
  if (l <= 0.0f) return;
  const float ux = dx / l, uy = dy / l;
  const float px = -uy * static_cast<float>(len), py = ux * static_cast<float>(len);
  const float qx = -ux * static_cast<float>(len), qy = -uy * static_cast<float>(len);
  // The barbs go back by len and sideways by len, so they stand at 45 degrees. For (0,0) to (10,0)
  // with len 8 they end at (2,8) and (2,-8).
  DrawClippedAALine16(x1, y1, static_cast<int>(static_cast<float>(x1) + qx + px), static_cast<int>(static_cast<float>(y1) + qy + py));
  DrawClippedAALine16(x1, y1, static_cast<int>(static_cast<float>(x1) + qx - px), static_cast<int>(static_cast<float>(y1) + qy - py));
}

void InitVDSymbolShapes(VECTORDISPLAY* vd) {
  int point = 0, segment = 0;
  // 0: a closed outline reaching up to -1920.
  const P s0[14] = {{-192, 384}, {192, 384},   {384, 192},     {384, -384},    {96, -672},
                    {96, -1344}, {192, -1536}, {96, -1920},    {-96, -1920},   {-192, -1536},
                    {-96, -1344}, {-96, -672}, {-384, -384},   {-384, 192}};
  S g0[14];
  closedLoop(g0, 14);
  addShape(vd, 0, s0, 14, g0, 14, point, segment);
  // 1: a closed 12-point hull outline.
  const P s1[12] = {{-672, -960}, {-224, -960}, {224, -960}, {672, -960}, {960, -672}, {960, -224},
                    {960, 224},   {960, 672},   {672, 960},  {224, 960},  {-224, 960}, {-672, 960}};
  S g1[12];
  closedLoop(g1, 12);
  addShape(vd, 1, s1, 12, g1, 12, point, segment);
  // 2: a box with a cross.
  const P s2[8] = {{-576, -576}, {576, 576}, {576, -576}, {-576, 576}, {-960, -960}, {960, -960}, {960, 960}, {-960, 960}};
  const S g2[6] = {{0, 1}, {2, 3}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
  addShape(vd, 2, s2, 8, g2, 6, point, segment);
  // 3: five small squares, four corners and the centre.
  P s3[20];
  S g3[20];
  const P centres[5] = {{-576, -576}, {576, -576}, {576, 576}, {-576, 576}, {0, 0}};
  for (int q = 0; q < 5; ++q) {
    const P c = centres[q];
    s3[4 * q + 0] = {c.x - 192, c.y - 192};
    s3[4 * q + 1] = {c.x + 192, c.y - 192};
    s3[4 * q + 2] = {c.x + 192, c.y + 192};
    s3[4 * q + 3] = {c.x - 192, c.y + 192};
    // The last edge returns to the square's own first corner, not to the next square: for q = 1
    // and k = 3 it is {7, 4}.
    for (int k = 0; k < 4; ++k) g3[4 * q + k] = {4 * q + k, 4 * q + (k + 1) % 4};
  }
  addShape(vd, 3, s3, 20, g3, 20, point, segment);
  // 4 to 6: a short top bar with sides over a rectangle, and inner strokes.
  const P s4[12] = {{-768, -480}, {768, -480}, {768, 960},  {-768, 960}, {-384, -960}, {384, -960},
                    {-384, -480}, {384, -480}, {-384, 0},   {384, 0},    {-384, 480},  {384, 480}};
  const S g4[9] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {4, 6}, {5, 7}, {8, 9}, {10, 11}};
  addShape(vd, 4, s4, 12, g4, 9, point, segment);
  const P s5[8] = {{-768, -480}, {768, -480}, {768, 960}, {-768, 960}, {-384, -960}, {384, -960}, {0, -480}, {0, 960}};
  const S g5[7] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {4, 0}, {5, 1}};
  addShape(vd, 5, s5, 8, g5, 7, point, segment);
  const P s6[16] = {{-768, -480}, {768, -480}, {768, 960},   {-768, 960}, {-384, -960}, {384, -960},
                    {-384, -480}, {384, -480}, {-576, 0},    {576, 0},    {-576, 480},  {576, 480},
                    {-576, 720},  {576, 720},  {0, 0},       {0, 720}};
  const S g6[13] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {4, 6}, {5, 7}, {8, 9}, {10, 11}, {12, 13}, {14, 15}, {8, 12}, {9, 13}};
  addShape(vd, 6, s6, 16, g6, 13, point, segment);
  // 7: the hull outline of shape 1 with a barrel pointing up.
  P s7[20];
  S g7[19];
  std::copy(s1, s1 + 12, s7);
  const P barrel[8] = {{-96, -960}, {96, -960}, {96, -1536}, {-96, -1536}, {-160, -1536}, {160, -1536}, {160, -1664}, {-160, -1664}};
  std::copy(barrel, barrel + 8, s7 + 12);
  closedLoop(g1, 12);
  std::copy(g1, g1 + 12, g7);
  // The barrel points follow the 12 hull points, so their indices start at 12.
  const S gb[7] = {{12, 15}, {13, 14}, {15, 14}, {16, 17}, {17, 18}, {18, 19}, {19, 16}};
  std::copy(gb, gb + 7, g7 + 12);
  addShape(vd, 7, s7, 20, g7, 19, point, segment);
}

void CreateUnitSymbols(TUnit* unit) {
  VECTORDISPLAY* vd = AIDisplay();
  const UNITCSV* type = unit->Type;
  // A missing type or a kind past the shape tables falls back to kind 0.
  const int kind = type && type->Kind < 12 ? type->Kind : 0;
  const uint8_t* c = _NatColor[unit->Nation == 1 ? 1 : 0];
  // The unit's own fields are used as the VDPOSITION, so the symbols follow the unit without being
  // updated. TUnit must therefore keep the VDPOSITION layout from PosX and from TurretPos on.
  auto* hullPos = reinterpret_cast<VDPOSITION*>(reinterpret_cast<char*>(unit) + offsetof(TUnit, PosX));
  auto* turretPos = reinterpret_cast<VDPOSITION*>(reinterpret_cast<char*>(unit) + offsetof(TUnit, TurretPos));
  unit->VDHullObject = CreateVDObject(vd, kHullShape[kind], hullPos, -1, c[0], c[1], c[2], c[4], 3);
  // The turret is created after the hull because it needs the hull's number as parent and must
  // follow it in drawing order. VDTurretObject is -1 when the kind has no turret, and 0 when
  // CreateVDObject refused.
  unit->VDTurretObject = kTurretShape[kind] >= 0
                             ? CreateVDObject(vd, kTurretShape[kind], turretPos, unit->VDHullObject, c[0], c[1], c[1], c[4], 3)
                             : -1;
}
