// The map window's geometry, hit tests and full redraw, without a window.
#include "MapView.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace scn {

namespace {

// Places the scenario's objects in the map window, finds which of them lies under the pointer, and
// paints the whole scene through a MapCanvas. The functions share one global document, reached
// through this accessor, and one MapTransform that turns map units into pixels and back. RedrawMap
// runs a Redraw once: landscape first, then symbols, nodes, areas, paths and strongpoints, so
// later steps paint over earlier ones. A redraw also writes to the document: look angles, symbol
// rectangles and visibility, and the direction bits of nodes. SpriteAtXY depends on that
// visibility, so a redraw has to come before a symbol can be hit.
TScenarioDocument& Doc() { return ScenarioDocument; }

bool NodeInTable(int n) { return n >= 0 && n < MaxNodes; }
bool PathNodeInTable(int n) { return n >= 0 && n < MaxPathNodes; }
// A zero in either coordinate marks a free slot. ClientToMap never returns less than 64, so a node
// placed at a position it gives cannot look free.
bool UsedNode(const TScnNode& node) { return node.X != 0 && node.Y != 0; }

// Pairs of an eight-bit mask and a piece number, spread out by RoadPieceTable. The masks must stay
// distinct, because a later pair would overwrite an earlier one.
constexpr std::pair<uint8_t, uint8_t> kRoadPieces[] = {
    {20, 0},   {80, 1},   {5, 2},    {65, 3},   {68, 4},   {17, 5},   {81, 6},
    {21, 7},   {69, 8},   {84, 9},   {85, 10},  {144, 11}, {18, 12},  {36, 13},
    {132, 14}, {9, 15},   {33, 16},  {66, 17},  {72, 18},  {136, 19}, {34, 23},
};

// The point r pixels from (x, y) at a bearing, offsets rounded.
ClientPoint Away(int x, int y, double r, int bearing) {
  // Brings any bearing into 0 to 359 before it indexes the tables: callers add offsets such as
  // 345, and the second modulo also turns -10 into 350.
  int a = ((bearing % 360) + 360) % 360;
  return {x + RoundHalfEven(r * MapSin()[a]), y + RoundHalfEven(r * MapNegCos()[a])};
}

// The facing arrow of symbols and strongpoints: a shaft of 24 pixels and two
// barbs from the points 18 pixels out at 15 degrees either side.
void DrawArrow(MapCanvas& canvas, int x, int y, int bearing, uint32_t colour) {
  ClientPoint tip = Away(x, y, 24, bearing);
  ClientPoint right = Away(x, y, 18, bearing + 15);
  ClientPoint left = Away(x, y, 18, bearing + 345);
  canvas.Line(x, y, tip.x, tip.y, colour);
  canvas.Line(tip.x, tip.y, right.x, right.y, colour);
  canvas.Line(left.x, left.y, tip.x, tip.y, colour);
}

// The root of an area's chain: previous links followed to an area without one.
int ParentArea(int area) {
  const auto& areas = Doc().Areas;
  int current = area;
  // The step limit ends the walk when the links form a ring; the result is then simply the area
  // reached last.
  for (int steps = 0; steps < MaxAreas; ++steps) {
    int previous = areas[static_cast<size_t>(current)].NPArea[1];
    if (previous < 0 || previous >= MaxAreas) break;
    current = previous;
  }
  return current;
}

// ---------------------------------------------------------------- the redraw's steps

class Redraw {
 public:
  // Only references are kept, so the view, options, selection and canvas must outlive the call of
  // Run.
  Redraw(const MapTransform& view, const DisplayOptions& display, const MapSelection& selection,
         MapCanvas& canvas)
      : view_(view), display_(display), selection_(selection), canvas_(canvas) {}

  RedrawReport Run() {
    LandscapeView land = ComputeLandscapeView(view_);
    if (land.Border) canvas_.FillRect({0, 0, view_.ClientW, view_.ClientH}, BorderGrey);
    // The source rectangle is computed in cells and passed on in sixteenths of a cell, cut to
    // whole numbers.
    canvas_.Landscape(land.Dest, {static_cast<int>(land.SourceX * 16), static_cast<int>(land.SourceY * 16),
                                  static_cast<int>(land.SourceW * 16), static_cast<int>(land.SourceH * 16)});
    // Must come before DrawSprites, which draws its arrows from the angles refreshed here.
    UpdateLookDirections();
    // The display flags work in reverse: a set flag hides its layer.
    if (!display_.DisplayGroupsUnits) DrawSprites();
    if (!display_.DisplayNodes) DrawNodes();
    if (!display_.DisplayAreas) DrawAreas();
    // Called even when paths are hidden, because the walk also rebuilds the nodes' direction bits
    // and finds the broken paths for the report.
    DrawPaths();
    if (!display_.DisplayNodes && !display_.sbDisplayPreDefPosNodes) DrawStrongpoints();
    return std::move(report_);
  }

 private:
  ClientPoint At(const TScnNode& node) const { return view_.MapToClient(node.X, node.Y); }

  void DrawSprites() {
    auto& doc = Doc();
    const int v = display_.StartVariation;
    for (int i = 0; i < MaxMapSprites; ++i) {
      MapSprite& s = doc.MapSprites[static_cast<size_t>(i)];
      // Cleared before the tests below, so that a symbol skipped for whatever reason cannot be hit
      // by SpriteAtXY.
      s.Visible = 0;
      if (!s.Used) continue;
      // Down shows units, up shows groups.
      if (display_.GroupUnitSwitch == (s.IsGroup != 0)) continue;
      ClientPoint c = view_.MapToClient(s.X, s.Y);
      // Skips a symbol only when it lies wholly outside the window; one cut by the edge is still
      // drawn.
      if (c.x + s.Width / 2 < 0 || c.x - s.Width / 2 > view_.ClientW || c.y + s.Height / 2 < 0 ||
          c.y - s.Height / 2 > view_.ClientH)
        continue;
      ClientRect dest{c.x - s.Width / 2, c.y - s.Height / 2, s.Width, s.Height};
      // Stored as left, top, right and bottom, whereas the canvas takes a position and a size.
      s.Dest[0] = dest.x;
      s.Dest[1] = dest.y;
      s.Dest[2] = dest.x + dest.w;
      s.Dest[3] = dest.y + dest.h;
      // For object kinds 1 and 2 the selection's index is a sprite index, so it is compared with
      // the loop counter and not with the unit or group number.
      bool invert = ((selection_.SelectedObject == 1 || selection_.SelectedObject == 2) &&
                     selection_.Index == i) ||
                    s.Selected;
      int offset = 0;
      int lookAt = -1, angle = 0;
      if (s.IsGroup) {
        if (s.Ref >= 0 && s.Ref < MaxCombatGroups) {
          const TScnCombatGroup& g = doc.CombatGroups[static_cast<size_t>(s.Ref)];
          // A start variation outside 0 to 2 shades nothing. Otherwise a group not marked 1 for it
          // takes its picture from ShadedSymbolOffset further down the symbol sheet.
          if (v >= 0 && v < 3 && g.Variation[v] != 1) offset = ShadedSymbolOffset;
          lookAt = g.LookAtNode;
          angle = g.LookAngle;
        }
      } else if (s.Ref >= 0 && s.Ref < MaxSceneUnits) {
        // Units share their group's variation: shaded when the group is not in it.
        const TUnits& u = doc.Units[static_cast<size_t>(s.Ref)];
        if (v >= 0 && v < 3 && u.CombatGroup >= 0 && u.CombatGroup < MaxCombatGroups &&
            doc.CombatGroups[static_cast<size_t>(u.CombatGroup)].Variation[v] != 1)
          offset = ShadedSymbolOffset;
        lookAt = u.LookAtNode;
        angle = u.LookAngle;
      }
      ClientRect source{s.Source[0], s.Source[1] + offset, s.Source[2] - s.Source[0],
                        s.Source[3] - s.Source[1]};
      canvas_.Symbol(source, dest, invert);
      s.Visible = 1;
      if (!display_.Direction && lookAt != -1) DrawArrow(canvas_, c.x, c.y, angle, ArrowWhite);
    }
  }

  // True hides the node. Most kinds have a flag of their own and also vanish with the layer they
  // serve.
  bool NodeHidden(int belongsTo) const {
    const DisplayOptions& d = display_;
    switch (belongsTo) {
      case 2: return d.sbDisplayAreaNodes || d.DisplayAreas;
      case 3:
      case 4: return d.sbDisplayPreDefPosNodes;
      // Kind 5 shows only while the switch displays units, kind 6 only while it displays groups,
      // matching the choice made in DrawSprites.
      case 5: return d.sbDisplayDirectionNodes || d.Direction || !d.GroupUnitSwitch;
      case 6: return d.sbDisplayDirectionNodes || d.Direction || d.GroupUnitSwitch;
      default: return d.sbDisplayPathNodes || d.DisplayPaths;  // 1, 7 and kinds of no tool
    }
  }

  void DrawNodes() {
    for (const TScnNode& node : Doc().Nodes) {
      if (!UsedNode(node) || NodeHidden(node.BelongsTo)) continue;
      ClientPoint c = At(node);
      if (node.BelongsTo == 3) {
        // For kind 3 the Width field holds the symbol number, not a width: 2 picks the third
        // symbol in the strongpoint row.
        int type = node.Width;
        canvas_.Symbol({StrongpointSymbolWidth * type, StrongpointSymbolRow, StrongpointSymbolWidth,
                        StrongpointSymbolHeight},
                       {c.x - 10, c.y - 8, StrongpointSymbolWidth, StrongpointSymbolHeight}, false);
      } else {
        canvas_.Symbol({NodeSymbolColumn(node.BelongsTo), NodeSymbolRow, NodeSymbolSize, NodeSymbolSize},
                       {c.x - 4, c.y - 4, NodeSymbolSize, NodeSymbolSize}, false);
      }
    }
  }

  void DrawAreas() {
    auto& doc = Doc();
    for (int i = 0; i < MaxAreas; ++i) {
      const TScnArea& area = doc.Areas[static_cast<size_t>(i)];
      if (area.Name.empty()) continue;
      if (!NodeInTable(area.Nodes[0]) || !NodeInTable(area.Nodes[1])) continue;
      // A type beyond the colour table falls back to colour 0 instead of reading past its end.
      uint32_t colour = area.Type < AreaColours.size() ? AreaColours[area.Type] : 0;
      ClientPoint a = At(doc.Nodes[static_cast<size_t>(area.Nodes[0])]);
      ClientPoint b = At(doc.Nodes[static_cast<size_t>(area.Nodes[1])]);
      canvas_.Frame(a.x, a.y, b.x + 1, b.y + 1, colour);
      canvas_.Text(a.x + 3, a.y + 3, area.Name, 8, 0xFFFFFF);
      // The label names the root of the chain, not the direct parent: if C follows B and B follows
      // A, both B and C read "Child of A".
      if (area.NPArea[1] != -1)
        canvas_.Text(a.x + 3, a.y + 12,
                     "Child of " + doc.Areas[static_cast<size_t>(ParentArea(i))].Name, 8, 0xFFFFFF);
    }
  }

  void DrawPaths() {
    auto& doc = Doc();
    // DrawSegment only adds bits, so old ones must go first. The reset stands outside the path
    // loop because a node shared by several paths collects the directions of them all.
    for (auto& node : doc.Nodes) node.DrawFlags = 0;
    for (int p = 0; p < MaxPaths; ++p) {
      const TScnPath& path = doc.Paths[static_cast<size_t>(p)];
      // A path without a name or an end node is skipped silently; only one that fails during the
      // walk is reported.
      if (path.Name[0] == 0 || path.SENode[1] < 0) continue;
      if (!WalkPath(p)) report_.IllegalPaths.push_back("Path(" + std::to_string(p) + "):" + path.Name);
    }
  }

  // Draws a path to its end or its break; false at a break.
  bool WalkPath(int p) {
    // Follows the next links from the start node, drawing one segment per step. Segments before a
    // break stay drawn. A path of a single node has no second node to reach and so counts as
    // broken.
    auto& doc = Doc();
    const TScnPath& path = doc.Paths[static_cast<size_t>(p)];
    int c = path.SENode[0];
    for (int steps = 0; steps < MaxPathNodes; ++steps) {
      if (!PathNodeInTable(c)) return false;
      int n = doc.PathNodes[static_cast<size_t>(c)].NPNode[0];
      if (!PathNodeInTable(n)) return false;
      if (!DrawSegment(p, c, n)) return false;
      int next = doc.PathNodes[static_cast<size_t>(n)].NPNode[0];
      if (next >= 0) {
        c = n;
        continue;
      }
      // A next link of -2 marks a closed path, which needs one more segment from its end node back
      // to its start. Other negative values end an open path.
      if (next == -2 && PathNodeInTable(path.SENode[1]) && PathNodeInTable(path.SENode[0]))
        return DrawSegment(p, path.SENode[1], path.SENode[0]);
      return true;
    }
    return false;  // a cycle without an end
  }

  bool DrawSegment(int p, int from, int to) {
    auto& doc = Doc();
    const TScnPath& path = doc.Paths[static_cast<size_t>(p)];
    // Path nodes only refer to map nodes, so each end takes two lookups: path node to node number,
    // then node number to position.
    int na = doc.PathNodes[static_cast<size_t>(from)].Node;
    int nb = doc.PathNodes[static_cast<size_t>(to)].Node;
    if (!NodeInTable(na) || !NodeInTable(nb)) return false;
    TScnNode& a = doc.Nodes[static_cast<size_t>(na)];
    TScnNode& b = doc.Nodes[static_cast<size_t>(nb)];
    int d = Bearing(b.X - a.X, b.Y - a.Y);
    // Each end records the direction in which the segment leaves it. A segment heading east has
    // bearing 90 and sector 2, so the first node gets bit 2 and the second the opposite bit 6.
    int s = BearingSector(d);
    a.DrawFlags = static_cast<uint8_t>(a.DrawFlags | (1u << s));
    b.DrawFlags = static_cast<uint8_t>(b.DrawFlags | (1u << ((s + 4) % 8)));
    // Returns true because the segment is sound, merely hidden; false would list the path as
    // illegal.
    if (display_.DisplayPaths) return true;

    if (!display_.DisplayPathWidth) {
      // The edges run at right angles to the segment, 8 map units per unit of Width to either
      // side, so width 1 gives edges one cell apart. Each end uses its own width, so the edges may
      // taper.
      int q = (d + 90) % 360;
      auto off = [&](const TScnNode& n) {
        return MapPoint{static_cast<int>(std::trunc(8.0 * n.Width * MapSin()[q])),
                        static_cast<int>(std::trunc(8.0 * n.Width * MapNegCos()[q]))};
      };
      MapPoint oa = off(a), ob = off(b);
      ClientPoint a1 = view_.MapToClient(a.X + oa.x, a.Y + oa.y);
      ClientPoint b1 = view_.MapToClient(b.X + ob.x, b.Y + ob.y);
      ClientPoint a2 = view_.MapToClient(a.X - oa.x, a.Y - oa.y);
      ClientPoint b2 = view_.MapToClient(b.X - ob.x, b.Y - ob.y);
      canvas_.Line(a1.x, a1.y, b1.x, b1.y, PathEdgeGrey);
      canvas_.Line(a2.x, a2.y, b2.x, b2.y, PathEdgeGrey);
    }
    uint32_t colour = SegmentColour(path.PathType, b.X - a.X, b.Y - a.Y);
    ClientPoint ca = At(a), cb = At(b);
    canvas_.Line(ca.x, ca.y, cb.x, cb.y, colour);
    // Measured from the tip back to the start, so that the two barbs, 25 degrees either side,
    // trail behind the arrowhead.
    int e = Bearing(ca.x - cb.x, ca.y - cb.y);
    ClientPoint h1 = Away(cb.x, cb.y, 10, e + 25);
    ClientPoint h2 = Away(cb.x, cb.y, 10, e + 335);
    canvas_.Line(h1.x, h1.y, cb.x, cb.y, colour);
    canvas_.Line(cb.x, cb.y, h2.x, h2.y, colour);
    if (!display_.DisplayPathName) {
      // Folding by 180 gives opposite directions the same angle, so a name does not turn over with
      // the path's direction. Eastward, 360 - 90 = 270 becomes 90, then 360; westward, 360 - 270 =
      // 90 also ends at 360.
      int angle = ((360 - Bearing(cb.x - ca.x, cb.y - ca.y)) % 180) + 270;
      canvas_.RotatedText((ca.x + cb.x) / 2, (ca.y + cb.y) / 2, path.Name, 14, angle);
    }
    return true;
  }

  void DrawStrongpoints() {
    auto& doc = Doc();
    for (const TScnPreDefPos& pos : doc.PreDefPos) {
      // Two zero node numbers mark an unused entry.
      if (pos.Nodes[0] == 0 && pos.Nodes[1] == 0) continue;
      if (!NodeInTable(pos.Nodes[0]) || !NodeInTable(pos.Nodes[1])) continue;
      const TScnNode& first = doc.Nodes[static_cast<size_t>(pos.Nodes[0])];
      const TScnNode& second = doc.Nodes[static_cast<size_t>(pos.Nodes[1])];
      // The first node is the position, and the second only gives the direction of the arrow.
      int d = Bearing(second.X - first.X, second.Y - first.Y);
      ClientPoint c = At(first);
      DrawArrow(canvas_, c.x, c.y, d, StrongpointRed);
    }
  }

  const MapTransform& view_;
  const DisplayOptions& display_;
  const MapSelection& selection_;
  MapCanvas& canvas_;
  RedrawReport report_;
};

}  // namespace

// ---------------------------------------------------------------- transform

int RoundHalfEven(double value) {
  // nearbyint rounds in the current mode, which is to-nearest-even unless
  // someone changed it; say so rather than rely on it.
  double r = std::nearbyint(value);
  if (std::fegetround() != FE_TONEAREST) {
    // Rounds by hand in other modes, sending a tie to the even neighbour: 2.5 gives 2 and 3.5
    // gives 4.
    double f = std::floor(value), diff = value - f;
    r = diff > 0.5 ? f + 1 : diff < 0.5 ? f : (std::fmod(f, 2.0) == 0 ? f : f + 1);
  }
  return static_cast<int>(r);
}

ClientPoint MapTransform::MapToClient(int mapX, int mapY) const {
  // Map units are sixteenths of a cell with a margin of 64, and the zoom is pixels per cell. With
  // width 800, scroll 10 and zoom 20, map X 304 is cell 15, five cells right of the centre, so
  // pixel 500.
  double z = MapZoom;
  return {ClientW / 2 + RoundHalfEven(((mapX - 64) * 0.0625 - ScrollX) * z),
          ClientH / 2 + RoundHalfEven(((mapY - 64) * 0.0625 - ScrollY) * z)};
}

MapPoint MapTransform::ClientToMap(int clientX, int clientY) const {
  // The reverse of MapToClient, but clamped to the map: 100 cells allow results from 64 to 91 * 16
  // + 64 = 1520.
  double z = MapZoom;
  auto axis = [&](int client, int half, int scroll, int cells) {
    double m = std::nearbyint(((client - half) / z + scroll) * 16);
    double hi = static_cast<double>((cells - 9) * 16);
    // The upper limit comes first, so that a map of fewer than nine cells, whose limit is
    // negative, still ends at 0.
    if (m > hi) m = hi;
    if (m < 0) m = 0;
    return static_cast<int>(m) + 64;
  };
  // Without landscape dimensions the map's own width and height set the limits.
  int lw = LandscapeW ? LandscapeW : W, lh = LandscapeH ? LandscapeH : H;
  return {axis(clientX, ClientW / 2, ScrollX, lw), axis(clientY, ClientH / 2, ScrollY, lh)};
}

float ZoomForBar(int position) {
  // Position 0 gives 0.52 pixels per cell, position 100 gives 2.52 and position 2000 gives 40.52.
  return static_cast<float>((position + 1) * 0.02 + 0.5);
}

int ZoomBarForDigit(int digit) {
  // Indexed by the digit itself: 1 is the smallest zoom, rising to 9, and 0 stands for the
  // largest.
  static constexpr int kPositions[10] = {2000, 0, 25, 50, 100, 200, 400, 800, 1200, 1600};
  return digit >= 0 && digit <= 9 ? kPositions[digit] : -1;
}

int Bearing(double dx, double dy) {
  // Degrees clockwise from north, with Y growing downwards. The arc cosine gives the angle from
  // south, and the sign of dx picks the side: (1, 0) gives 180 - 90 = 90, (-1, 0) gives 270. A
  // zero vector gives 180.
  double r = std::sqrt(dx * dx + dy * dy);
  double e = r == 0 ? 0 : std::acos(dy / r) * 180.0 / std::numbers::pi;
  int b = dx < 0 ? RoundHalfEven(180 + e) : RoundHalfEven(180 - e);
  // A direction just west of north rounds to 360, which must become 0 to stay a valid table index.
  return ((b % 360) + 360) % 360;
}

const std::array<float, 360>& MapSin() {
  // Built on first use. The sine of 180 - a equals the sine of a, so this is the X part of a
  // bearing; the index must already lie in 0 to 359.
  static const std::array<float, 360> table = [] {
    std::array<float, 360> t{};
    for (int a = 0; a < 360; ++a) t[a] = static_cast<float>(std::sin((180 - a) * std::numbers::pi / 180));
    return t;
  }();
  return table;
}

const std::array<float, 360>& MapNegCos() {
  // The cosine of 180 - a is minus the cosine of a, which makes bearing 0 point up in a window
  // whose Y grows downwards.
  static const std::array<float, 360> table = [] {
    std::array<float, 360> t{};
    for (int a = 0; a < 360; ++a) t[a] = static_cast<float>(std::cos((180 - a) * std::numbers::pi / 180));
    return t;
  }();
  return table;
}

const std::array<uint8_t, 256>& RoadPieceTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    // Masks without a listed piece read as 0xFF.
    t.fill(0xFF);
    for (auto [mask, piece] : kRoadPieces) t[mask] = piece;
    return t;
  }();
  return table;
}

// Adding 22 centres each sector on its direction: 338 to 359 and 0 to 22 give sector 0, and 23 to
// 67 give sector 1. The bearing must not be negative.
int BearingSector(int bearing) { return ((bearing + 22) % 360) / 45; }

int SymbolLeft(int symbol) { return (symbol % SymbolColumns) * SymbolWidth; }
int SymbolTop(int symbol) { return (symbol / SymbolColumns) * SymbolHeight; }

// Columns are pixel offsets, 9 apart. Kinds 5 and 6 share a symbol, and DrawNodes takes kind 3
// from another row without asking here.
int NodeSymbolColumn(int belongsTo) {
  switch (belongsTo) {
    case 2: return 9;
    case 4: return 18;
    case 5:
    case 6: return 27;
    case 7: return 36;
    default: return 0;
  }
}

uint32_t SegmentColour(int pathType, int dx, int dy) {
  // A segment is bent when it follows none of the eight main directions: (32, 32) and (0, 48) are
  // straight, (32, 16) is not. Only path type 1 shows this in colour.
  bool bent = dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy);
  return pathType == 1 && bent ? RoadBentRed : PathCentre;
}

// ---------------------------------------------------------------- hit tests and symbols

int GetNodeAtXY(const MapTransform& view, int clientX, int clientY) {
  const auto& nodes = Doc().Nodes;
  // Distance is the sum of the X and Y pixel offsets and must stay below 8: 4 and 3 is a hit, 4
  // and 4 is not. The nearest node wins, a tie goes to the lower index, and display flags are not
  // consulted.
  int best = -1, bestDistance = 8;
  for (int i = 0; i < MaxNodes; ++i) {
    const TScnNode& node = nodes[static_cast<size_t>(i)];
    if (!UsedNode(node)) continue;
    ClientPoint c = view.MapToClient(node.X, node.Y);
    int d = std::abs(c.x - clientX) + std::abs(c.y - clientY);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

int SpriteAtXY(const MapTransform& view, const DisplayOptions& display, int clientX, int clientY) {
  if (display.DisplayGroupsUnits) return -1;
  const auto& sprites = Doc().MapSprites;
  // Runs backwards because DrawSprites paints in rising order, so the highest index lies on top
  // and should be hit first.
  for (int i = MaxMapSprites - 1; i >= 0; --i) {
    const MapSprite& s = sprites[static_cast<size_t>(i)];
    if (!s.Used || !s.Visible) continue;
    ClientPoint c = view.MapToClient(s.X, s.Y);
    int left = c.x - s.Width / 2, top = c.y - s.Height / 2;
    if (clientX >= left && clientX <= left + s.Width && clientY >= top && clientY <= top + s.Height)
      return i;
  }
  return -1;
}

void UpdateGroupCentre(int unit) {
  auto& doc = Doc();
  if (unit < 0 || unit >= MaxSceneUnits) return;
  // The group whose tree node holds the unit.
  int group = -1;
  // The tree alone decides which group the unit belongs to; a unit found in no group leaves
  // everything unchanged.
  for (int r = 0; r < CombatGroupTree::RootCount && group < 0; ++r)
    for (const TreeGroupNode& g : doc.Tree.GetNationalityNode(r).Groups)
      for (const TreeUnitNode& u : g.Units)
        if (u.Slot == unit) group = g.Slot;
  if (group < 0 || group >= MaxCombatGroups) return;
  TScnCombatGroup& g = doc.CombatGroups[static_cast<size_t>(group)];
  // The group's units occupy consecutive slots, which must all lie in the table; the count must be
  // positive because it is the divisor below.
  if (g.NrUnits <= 0 || g.FirstUnitSlot < 0 || g.FirstUnitSlot + g.NrUnits > MaxSceneUnits) return;
  // Sums in 64 bits, so that adding many positions cannot overflow.
  int64_t sx = 0, sy = 0;
  for (int i = 0; i < g.NrUnits; ++i) {
    sx += doc.Units[static_cast<size_t>(g.FirstUnitSlot + i)].PositionX;
    sy += doc.Units[static_cast<size_t>(g.FirstUnitSlot + i)].PositionY;
  }
  g.PositionX = static_cast<int32_t>(sx / g.NrUnits);
  g.PositionY = static_cast<int32_t>(sy / g.NrUnits);
  if (g.SpriteIndex >= 0 && g.SpriteIndex < MaxMapSprites) {
    // The symbol keeps its own copy of the position, which drawing and hit tests read, so it has
    // to follow the group.
    doc.MapSprites[static_cast<size_t>(g.SpriteIndex)].X = g.PositionX;
    doc.MapSprites[static_cast<size_t>(g.SpriteIndex)].Y = g.PositionY;
  }
}

int GetCombatGroup(int node) {
  // Returns the first named group that looks at the node, or -1. Passing -1 would match a named
  // group with no look-at node, so the node number should be a real one.
  const auto& groups = Doc().CombatGroups;
  for (int g = 0; g < 33; ++g)
    if (groups[static_cast<size_t>(g)].Name[0] && groups[static_cast<size_t>(g)].LookAtNode == node)
      return g;
  return -1;
}

void UpdateLookDirections() {
  auto& doc = Doc();
  auto look = [&](int node, int x, int y, int32_t& angle) {
    // Without a valid node the stored angle is left as it was.
    if (node == -1 || !NodeInTable(node)) return;
    const TScnNode& n = doc.Nodes[static_cast<size_t>(node)];
    angle = Bearing(n.X - x, n.Y - y);
  };
  for (TUnits& u : doc.Units)
    if (u.Name[0]) look(u.LookAtNode, u.PositionX, u.PositionY, u.LookAngle);
  for (int g = 0; g < 33; ++g) {
    TScnCombatGroup& group = doc.CombatGroups[static_cast<size_t>(g)];
    if (group.Name[0]) look(group.LookAtNode, group.PositionX, group.PositionY, group.LookAngle);
  }
}

namespace {
std::string StatusAxis(const char* label, int m, bool meter) {
  // Takes off the margin of 64 units, which is 4 cells. Map position 72 prints as cell 0, or as
  // 5.00m in metres, since a cell counts as 10 metres.
  if (!meter) return std::string(label) + std::to_string(m / 16 - 4);
  // Whatever locale the process has: a point and two decimals.
  char text[64];
  auto end = std::to_chars(text, text + sizeof text, (m - 64) * 10.0 / 16.0, std::chars_format::fixed, 2).ptr;
  return std::string(label) + std::string(text, end) + "m";
}
}  // namespace

std::string StatusX(int mapX, bool meter) { return StatusAxis("X: ", mapX, meter); }
std::string StatusY(int mapY, bool meter) { return StatusAxis("Y: ", mapY, meter); }

// ---------------------------------------------------------------- the redraw

LandscapeView ComputeLandscapeView(const MapTransform& view) {
  LandscapeView out;
  const double z = view.MapZoom;
  auto axis = [&](int client, int scroll, int cells, int& destPos, int& destSize, double& srcPos,
                  double& srcSize) {
    const double half = client / 2;
    // The window positions of the map's two edges. Four margin cells on either side are left out,
    // hence cells - 8.
    const double low = half - scroll * z;
    const double high = (cells - 8 - scroll) * z + half;
    double dPos, dSize;
    // The near edge lies outside the window, so the picture starts at pixel 0 and the source
    // starts inside the map.
    if (low < 0) {
      dPos = 0;
      dSize = client;
      srcPos = scroll - half / z;
      srcSize = 2 * half / z;
    } else {
      out.Border = true;
      dPos = low;
      dSize = client - low;
      srcPos = 0;
      srcSize = (client - low) / z;
    }
    // The far edge is in view, so both sizes shrink. With client 800, 108 cells, scroll 50 and
    // zoom 4, the edges fall at 200 and 600: the target shrinks from 600 to 400 pixels and the
    // source from 150 to 100 cells.
    if (client > high) {
      out.Border = true;
      dSize -= client - high;
      srcSize = (cells - 8) - srcPos;
    }
    destPos = static_cast<int>(dPos);
    destSize = static_cast<int>(dSize);
  };
  axis(view.ClientW, view.ScrollX, view.W, out.Dest.x, out.Dest.w, out.SourceX, out.SourceW);
  axis(view.ClientH, view.ScrollY, view.H, out.Dest.y, out.Dest.h, out.SourceY, out.SourceH);
  return out;
}

RedrawReport RedrawMap(const MapTransform& view, const DisplayOptions& display,
                       const MapSelection& selection, MapCanvas& canvas) {
  return Redraw(view, display, selection, canvas).Run();
}

}  // namespace scn
