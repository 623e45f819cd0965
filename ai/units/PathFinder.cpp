// The mesh search stores tentative distances negated: a node is final once
// its distance is 0 or more, and the next node to settle is the non-final one
// with the greatest stored value. Nodes never reached keep a value just above
// the sentinel, so parts of the mesh cut off from the start are settled as
// roots of their own and never lead back to it.
#include "PathFinder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/core/coMyGlobals.h"
#include "ai/core/Geometry.h"
#include "ai/units/PathSections.h"
#include "ai/units/WayPoints.h"

// Finds the cheapest way over a mesh of nodes and links, and turns corner points into a unit's
// drivable sections. BuildRoadMesh or BuildPathMesh fills a mesh and leaves its last ten nodes for
// temporary use. FindRoadPath ties a start and a goal to the mesh there, runs SearchMesh, joins
// the network more closely where the first route entered and left it, and searches again. The
// result goes to a waypoint list of the unit. Searches share static work arrays, and the temporary
// nodes live in the mesh and in _Node, so one route must be finished before the next begins.
// GeneratePathSection works apart from the meshes, on corners given in cells.
TMeshMatrix* RoadMesh;
TMeshMatrix* SinglePathMesh;

namespace {

constexpr const char* kSource = "MainLoopAI";
// One above kSentinel, so that in the scan for the next node an unreached node still beats the
// empty choice MESH_NONE, while a real negated distance beats both.
constexpr int32_t kUnvisited = static_cast<int32_t>(0x80000010u);
constexpr int32_t kSentinel = static_cast<int32_t>(0x8000000Fu);
constexpr int kRouteKind = 2;  // kind of links to the temporary nodes

// Work arrays of SearchMesh, overwritten by each search. Entry MESH_NONE of g_dist holds the
// sentinel. g_pred keeps the previous node in the low 16 bits and the link's kind above them.
int32_t g_dist[MESH_NODES];
int32_t g_pred[MESH_NODES];

// The bits run row by row: link 2 -> 5 is bit 2 × 1024 + 5 = 2053, which is bit 5 of word 64.
// Callers must keep i and j within 0..1023.
bool bitSet(const TMeshMatrix* m, int i, int j) {
  const uint32_t b = static_cast<uint32_t>(i) * MESH_NODES + static_cast<uint32_t>(j);
  return (m->LinkBits[b >> 5] >> (b & 31)) & 1;
}
void setBit(TMeshMatrix* m, int i, int j, bool on) {
  const uint32_t b = static_cast<uint32_t>(i) * MESH_NODES + static_cast<uint32_t>(j);
  if (on)
    m->LinkBits[b >> 5] |= 1u << (b & 31);
  else
    m->LinkBits[b >> 5] &= ~(1u << (b & 31));
}

bool validNode(int i) { return i >= 0 && i < MESH_NODES - 1; }

// Stores {j, cost} in row i: the slot naming j, else the highest free one.
bool storeInRow(TMeshMatrix* m, int i, int j, int32_t cost) {
  TMeshSlot* row = m->Slot[i];
  // The slot already naming j is looked for first, so a repeated link changes its cost and does
  // not take up a second slot.
  for (int s = 0; s < MESH_SLOTS; ++s)
    if (row[s].Neighbour == j) {
      row[s].Cost = cost;
      return true;
    }
  for (int s = MESH_SLOTS - 1; s >= 0; --s)
    if (row[s].Neighbour == -1) {
      row[s] = {j, cost};
      return true;
    }
  // The row is full. SetMatrixLink then tries the row of the other node.
  return false;
}

void freeInRow(TMeshMatrix* m, int i, int j) {
  for (TMeshSlot& s : m->Slot[i])
    if (s.Neighbour == j) s = {-1, -1};
}

// A mesh node bound to no valid _Node entry yields a zeroed node at (0, 0), so callers need no
// null check.
const TNode& nodeOf(const TMeshMatrix* m, int meshNode) {
  static const TNode none{};
  const int n = m->Node[meshNode];
  return n >= 0 && n < MAXNODE ? _Node[n] : none;
}

// Positions have 65536 units to a cell, so the shift leaves 64 per cell: 100 cells give 6400. The
// cap at 0xFFFF keeps a long link from spilling into the kind in the upper half of the cost.
int32_t linkLength(const TNode& a, const TNode& b) {
  uint32_t len = 0;
  GetAngleAndDistance(b.X - a.X, b.Y - a.Y, nullptr, &len);
  return static_cast<int32_t>(std::min<uint32_t>(len >> 10, 0xFFFF));
}

int32_t pathKind(int pathIndex) {
  if (!Path || pathIndex < 0 || pathIndex >= MAXPATH) return 0;
  return std::clamp(Path[pathIndex].PathType, 0, 2);  // kinds above 2 cost as paths
}

void linkBoth(TMeshMatrix* m, int i, int j, int32_t cost) {
  SetMatrixLink(m, i, j, cost);
  SetMatrixLink(m, j, i, cost);
}

// Filling with 0xFF makes Neighbour and Cost -1 in each slot, which is the mark of a free one.
void clearSlots(TMeshMatrix* m) { std::memset(m->Slot, 0xFF, sizeof m->Slot); }

void bindNode(TMeshMatrix* m, int meshNode, int node) {
  if (validNode(meshNode)) m->Node[meshNode] = node;
}

// Fills one divisor per link kind. SearchMesh divides lengths by them, so a fast surface makes a
// link cheap. With route kind 5 just kind 1 links gain from the unit's speed, with 6 just kind 0
// links: at speed 40, 6400 of length costs 160 on the favoured kind and 6400 elsewhere. Without a
// unit type each divisor is 1 and the shortest way wins.
void divisorsFor(const TUnit* unit, int routeKind, int f[3]) {
  const UNITCSV* type = unit ? unit->Type.get() : nullptr;
  const int road = type ? static_cast<int>(type->MaxSpeed[0]) : 1;
  const int open = type ? static_cast<int>(type->MaxSpeed[1]) : 1;
  switch (routeKind) {
    case 5: f[0] = 1, f[1] = road, f[2] = 1; break;
    case 6: f[0] = open, f[1] = 1, f[2] = 1; break;
    default: f[0] = open, f[1] = road, f[2] = open; break;
  }
  // A speed below 1 was cut to 0 by the cast and would divide by zero.
  for (int k = 0; k < 3; ++k) f[k] = std::max(f[k], 1);
}

// Feet of perpendiculars from (x, y) onto the links of node, at most four.
struct Foot {
  int a, b;
  float x, y;
};
// The limit of four matches the split nodes reserved for each end of a route: four for the start
// and four for the goal.
int projectOnLinks(const TMeshMatrix* m, int node, float x, float y, Foot out[4]) {
  const int n = m->Count;
  int found = 0;
  const TNode& a = nodeOf(m, node);
  // The last two mesh nodes, start and goal, are left out. Split nodes are not, so the goal can
  // also be projected onto a link that the start's join has just made.
  for (int j = 0; j < n - 2 && found < 4; ++j) {
    if (j == node || MeshLinkCost(m, node, j) == 0) continue;
    const TNode& b = nodeOf(m, j);
    const float ax = static_cast<float>(a.X), ay = static_cast<float>(a.Y);
    const float bx = static_cast<float>(b.X), by = static_cast<float>(b.Y);
    const TSegment link{ax, ay, bx, by};
    // The link's direction turned by a right angle: for a link from (0, 0) to (10, 0) and the
    // point (4, 3) it runs from (4, 3) to (4, 13).
    const TSegment normal{x, y, x - (by - ay), y + (bx - ax)};
    TVector foot{};
    if (!(IntersectSegments(&normal, &link, &foot) & 2)) continue;
    out[found++] = {node, j, foot.X, foot.Y};
  }
  return found;
}

// Puts a split node at (x, y) and links it to temp and to both ends of the link a - b. The link a
// - b itself stays, so the mesh is whole again once the split node is unlinked.
void splitLink(TMeshMatrix* m, int split, int temp, int a, int b, float x, float y) {
  const int nodeIndex = NODE_SPLIT_FIRST + (split - (m->Count - MESH_RESERVED));
  // Split nodes 0..7 of the mesh use _Node entries 2038..2045. A higher one would overwrite the
  // route's start or goal at 2046 and 2047.
  if (nodeIndex < NODE_SPLIT_FIRST || nodeIndex >= NODE_ROUTE_START) return;
  _Node[nodeIndex].X = static_cast<int32_t>(x);
  _Node[nodeIndex].Y = static_cast<int32_t>(y);
  bindNode(m, split, nodeIndex);
  // Both parts inherit the kind of the link they split, so that they are costed at the same speed.
  const int32_t kind = MeshLinkCost(m, a, b) & 0xFFFF0000;
  const TNode& s = _Node[nodeIndex];
  linkBoth(m, split, temp, (kRouteKind << 16) | std::max(linkLength(s, nodeOf(m, temp)), 1));
  // A length of 0 with kind 0 would make the whole cost 0, which MeshLinkCost uses for "no link".
  linkBoth(m, split, a, kind | std::max(linkLength(s, nodeOf(m, a)), 1));
  linkBoth(m, split, b, kind | std::max(linkLength(s, nodeOf(m, b)), 1));
}

// Both directions are removed for each node, which also frees the slots that hold costs in the
// rows of the other nodes.
void unlinkNode(TMeshMatrix* m, int r) {
  for (int j = 0; j < m->Count; ++j) {
    RemoveMeshLink(m, r, j);
    RemoveMeshLink(m, j, r);
  }
}

// Joins (or leaves) the network at the links of node: split nodes at the
// feet of the perpendiculars, and a direct link to the node itself.
int joinAt(TMeshMatrix* m, int temp, int node, int firstSplit) {
  const TNode& t = nodeOf(m, temp);
  Foot feet[4];
  const int count = projectOnLinks(m, node, static_cast<float>(t.X), static_cast<float>(t.Y), feet);
  // Uses split nodes firstSplit to firstSplit + 3 at most, so the two ends of a route need first
  // values four apart.
  for (int k = 0; k < count; ++k) splitLink(m, firstSplit + k, temp, feet[k].a, feet[k].b, feet[k].x, feet[k].y);
  linkBoth(m, temp, node, (kRouteKind << 16) | linkLength(t, nodeOf(m, node)));
  return count;
}

}  // namespace

void AllocPathMeshes() {
  RoadMesh = static_cast<TMeshMatrix*>(myCalloc(sizeof(TMeshMatrix), kSource, 440, "RoadMesh", "MESHMATRIX", MEMID_AIDATA));
  SinglePathMesh = static_cast<TMeshMatrix*>(
      myCalloc(sizeof(TMeshMatrix), kSource, 441, "SinglePathMesh", "MESHMATRIX", MEMID_AIDATA));
}

// The pointers are cleared afterwards, so a second call frees nothing.
void FreePathMeshes() {
  if (RoadMesh) myFree(RoadMesh, kSource, 1145, "RoadMesh");
  if (SinglePathMesh) myFree(SinglePathMesh, kSource, 1146, "SinglePathMesh");
  RoadMesh = SinglePathMesh = nullptr;
}

// Sets one direction only; linkBoth makes a two-way link. When row i is full, the cost goes into
// row j under the name i, where MeshLinkCost looks second. This lets a node have more links than
// its 32 slots. If both rows are full, the failure is logged and the link reads as cost 0, which
// the search passes over.
void SetMatrixLink(TMeshMatrix* m, int i, int j, int32_t cost) {
  if (!m || i < 0 || j < 0 || i >= MESH_NODES || j >= MESH_NODES) return;
  setBit(m, i, j, true);
  if (storeInRow(m, i, j, cost) || storeInRow(m, j, i, cost)) return;
  _AddToLog(0, "SetMatrix", "Free==-1 x:%d y:%d", i, j);
}

// The bit decides whether the link exists, because a slot found in row j may belong to the
// opposite direction alone.
int32_t MeshLinkCost(const TMeshMatrix* m, int i, int j) {
  if (!bitSet(m, i, j)) return 0;
  for (const TMeshSlot& s : m->Slot[i])
    if (s.Neighbour == j) return s.Cost;
  for (const TMeshSlot& s : m->Slot[j])
    if (s.Neighbour == i) return s.Cost;
  return 0;
}

void RemoveMeshLink(TMeshMatrix* m, int i, int j) {
  if (!bitSet(m, i, j)) return;
  setBit(m, i, j, false);
  freeInRow(m, i, j);
  // While j -> i still exists, its cost may be in this slot of row j, so the slot is freed only
  // when both directions are gone.
  if (!bitSet(m, j, i)) freeInRow(m, j, i);
}

// Works in two passes: the first numbers the usable nodes and fills meshOf, the second makes links
// from the path nodes. Links need the finished table, since Next and Prev can name a node with a
// higher index.
void BuildRoadMesh(TMeshMatrix* m) {
  if (!m || !_Node) return;
  clearSlots(m);
  static int16_t meshOf[MAXNODE];
  std::fill(std::begin(meshOf), std::end(meshOf), int16_t{-1});
  int count = 0, skipped = 0;
  // The last MESH_RESERVED entries of _Node are not scanned, as routes write their temporary
  // points at the end of the table.
  for (int i = 0; i < MAXNODE - MESH_RESERVED; ++i) {
    const TNode& nd = _Node[i];
    if ((nd.X == 0 && nd.Y == 0) || (nd.BelongsTo != 1 && nd.BelongsTo != 7)) continue;
    if (count >= MESH_MAX_ROAD_NODES) {
      ++skipped;
      continue;
    }
    meshOf[i] = static_cast<int16_t>(count);
    m->Node[count++] = i;
  }
  if (skipped) _AddToLog(0, "BuildRoadMesh", "%d road nodes above %d left out", skipped, MESH_MAX_ROAD_NODES);
  // Set before the test for PathNode, so without path nodes the mesh still has its nodes, but no
  // new links.
  m->Count = count + MESH_RESERVED;
  if (!PathNode) return;
  auto meshNodeOfPathNode = [&](int pn) -> int {
    if (pn < 0 || pn >= MAXPATHNODE) return -1;
    const int node = PathNode[pn].Node;
    return node >= 0 && node < MAXNODE ? meshOf[node] : -1;
  };
  for (int pn = 0; pn < MAXPATHNODE; ++pn) {
    const int i = meshNodeOfPathNode(pn);
    if (i < 0) continue;
    const int32_t kind = pathKind(PathNode[pn].Path) << 16;
    for (int other : {static_cast<int>(PathNode[pn].Next), static_cast<int>(PathNode[pn].Prev)}) {
      const int j = meshNodeOfPathNode(other);
      if (j < 0 || j == i) continue;  // a neighbour outside the mesh makes no link
      // A pair of neighbours comes up from both of its sides; the second time just rewrites the
      // same cost. If two paths join the same nodes, the kind of the one handled last remains.
      linkBoth(m, i, j, kind | linkLength(nodeOf(m, i), nodeOf(m, j)));
    }
  }
}

// Mesh nodes are numbered in the order of the path, each linked to the one before it. A chain that
// breaks off at a bad node keeps the part read so far.
void BuildPathMesh(TMeshMatrix* m, int path) {
  if (!m || !_Node || !Path || !PathNode || path < 0 || path >= MAXPATH) return;
  clearSlots(m);
  std::memset(m->LinkBits, 0, sizeof m->LinkBits);
  int count = 0;
  const int32_t kind = pathKind(path) << 16;
  // The limit on count also ends a chain whose Next leads back into itself.
  for (int pn = Path[path].FirstPathNode; pn >= 0 && pn < MAXPATHNODE && count < MESH_MAX_ROAD_NODES;
       pn = PathNode[pn].Next) {
    const int node = PathNode[pn].Node;
    if (node < 0 || node >= MAXNODE) break;
    m->Node[count] = node;
    if (count > 0) linkBoth(m, count - 1, count, kind | linkLength(nodeOf(m, count - 1), nodeOf(m, count)));
    ++count;
  }
  m->Count = count + MESH_RESERVED;
}

// Settles nodes in order of rising distance until none of the n is left; it does not stop at the
// goal. The goal's predecessors are then followed back. For a route 98, 5, 7, 99 from start 98 to
// goal 99, out holds 99, 7, 5, 98 and the result is 3.
int SearchMesh(const TUnit* unit, const TMeshMatrix* m, int start, int goal, int32_t out[MESH_NODES], int routeKind) {
  if (!m || start == goal || !validNode(start) || !validNode(goal)) return 0;
  const int n = std::min(m->Count, MESH_NODES - 1);
  int f[3];
  divisorsFor(unit, routeKind, f);
  for (int i = 0; i < MESH_NODES; ++i) g_dist[i] = kUnvisited, g_pred[i] = MESH_NONE;
  g_dist[MESH_NONE] = kSentinel;
  int cur = start;
  for (;;) {
    // The start, and later each root of a cut-off part, is still unvisited here and gets distance
    // 0. Other nodes turn their negated distance positive, which makes them final.
    const int32_t d = g_dist[cur] == kUnvisited ? 0 : -g_dist[cur];
    g_dist[cur] = d;
    const uint32_t* row = &m->LinkBits[static_cast<size_t>(cur) * (MESH_NODES / 32)];
    for (int w = 0; w < (n + 31) / 32; ++w) {
      for (uint32_t bits = row[w]; bits; bits &= bits - 1) {
        const int i = w * 32 + __builtin_ctz(bits);
        if (i >= n || g_dist[i] >= 0) continue;
        const int32_t c = MeshLinkCost(m, cur, i);
        if (c == 0) continue;
        // Every step costs at least 1, so that a node settles only once it was processed.
        const int32_t step = std::max((c & 0xFFFF) / f[std::min((c >> 16) & 0xFFFF, 2)], 1);
        // Negated, the nearer distance is the greater number: from distance 10 a step of 5 gives
        // -15, which replaces -20 but not -12.
        const int32_t candidate = -(d + step);
        if (g_dist[i] < candidate) {
          g_dist[i] = candidate;
          g_pred[i] = cur | (c & static_cast<int32_t>(0xFFFF0000u));
        }
      }
    }
    int best = MESH_NONE;
    for (int i = 0; i < n; ++i)
      if (g_dist[i] < 0 && g_dist[i] > g_dist[best]) best = i;
    if (best == MESH_NONE) break;
    cur = best;
  }
  int steps = 0, node = goal;
  out[0] = goal;
  // The chain ends at a root. If that root is not the start, the goal lies in a part cut off from
  // it and the result is 0.
  while ((g_pred[node] & 0xFFFF) != MESH_NONE && steps < MESH_NODES - 1) {
    node = g_pred[node] & 0xFFFF;
    out[++steps] = node;
    if (node == start) return steps;
  }
  return 0;
}

// Returns 1 in each case, so the result does not tell whether a route was found. The old list is
// freed even when there is none.
int FindRoadPath(TUnit* unit, TMeshMatrix* m, int32_t sx, int32_t sy, int32_t gx, int32_t gy, int routeKind,
                 int list) {
  if (!unit || !m || !_Node || m->Count < MESH_RESERVED) return 1;
  const int n = m->Count;
  const int start = n - 2, goal = n - 1, firstSplit = n - MESH_RESERVED;
  // Unbinds the ten highest places, which road nodes cannot hold. In a smaller mesh the reserved
  // nodes lie lower, right behind the road nodes, and are bound next.
  for (int i = MESH_MAX_ROAD_NODES; i < MESH_NODES - 1; ++i) m->Node[i] = -1;
  for (int k = 0; k < 8; ++k) bindNode(m, firstSplit + k, NODE_SPLIT_FIRST + k);
  _Node[NODE_ROUTE_START].X = sx, _Node[NODE_ROUTE_START].Y = sy;
  _Node[NODE_ROUTE_GOAL].X = gx, _Node[NODE_ROUTE_GOAL].Y = gy;
  bindNode(m, start, NODE_ROUTE_START);
  bindNode(m, goal, NODE_ROUTE_GOAL);
  // The temporary nodes keep their links when a call ends, so those of the previous route must go
  // before new ones are made.
  for (int r = firstSplit; r < n; ++r) unlinkNode(m, r);
  for (int t : {start, goal})
    for (int j = 0; j < n; ++j) {
      if (j == t || (j >= firstSplit && j < start)) continue;
      // For the first search both ends are linked directly to each road node and to each other.
      // That can be far more than 32 links, so many of the costs end up in the rows of the other
      // nodes.
      SetMatrixLink(m, t, j, (kRouteKind << 16) | linkLength(nodeOf(m, t), nodeOf(m, j)));
      SetMatrixLink(m, j, t, (kRouteKind << 16) | linkLength(nodeOf(m, t), nodeOf(m, j)));
    }
  static int32_t route[MESH_NODES];
  int steps = SearchMesh(unit, m, start, goal, route, routeKind);
  // The direct links have served to pick the entry and exit nodes. Left in place, they would let
  // the second search enter and leave the network anywhere.
  unlinkNode(m, start);
  unlinkNode(m, goal);
  FreeUnitWayPointList(unit, list);
  if (steps == 0) return 1;
  // The route is stored goal first: route[steps - 1] follows the start and route[1] precedes the
  // goal. On a direct route, steps is 1, entry is the goal and exit is the start; no split is made
  // and the first result stands.
  const int entry = route[steps - 1], exit = route[1];
  int splits = joinAt(m, start, entry, firstSplit);
  splits += joinAt(m, goal, exit, firstSplit + 4);
  if (splits > 0) steps = SearchMesh(unit, m, start, goal, route, routeKind);
  // The start at route[steps] is left out, because AddWayPointToUnit opens an empty list with the
  // unit's own position.
  for (int k = steps - 1; k >= 0; --k) {
    const TNode& nd = nodeOf(m, route[k]);
    AddWayPointToUnit(unit, nd.X, nd.Y, list, 2);
  }
  return 1;
}

// ---------------------------------------------------------------- path sections

namespace {

// Cells are scaled by 1024 before the cast so that short legs keep their direction in whole
// numbers. A full turn is 65536.
uint16_t legAngle(const TCorner& a, const TCorner& b) {
  uint16_t angle = 0;
  GetAngleAndDistance(static_cast<int32_t>((b.X - a.X) * 1024.0f), static_cast<int32_t>((b.Y - a.Y) * 1024.0f), &angle,
                      nullptr);
  return angle;
}

float legLength(float x0, float y0, float x1, float y1) { return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)); }

// Leaves Flags as they are; the caller sets them from the corner at the line's end.
void writeLine(TDriveSection& s, float x0, float y0, float x1, float y1) {
  s.Type = SECTION_LINE;
  s.Done = 0;
  s.X0 = x0, s.Y0 = y0, s.X1 = x1, s.Y1 = y1;
  s.X2 = s.Y2 = 0;
  s.Total = s.Remaining = legLength(x0, y0, x1, y1);
  s.EventPos = -1.0f;
  s.Angle0 = s.Angle1 = s.Radius = 0;
}

void writeEnd(TDriveSection& s, const TCorner& last, uint16_t heading) {
  s.Type = SECTION_END;
  s.Done = 0;
  s.Flags = 0;
  s.Remaining = s.Total = 0;
  s.EventPos = -1.0f;
  s.X0 = last.X, s.Y0 = last.Y;
  s.X1 = s.Y1 = s.X2 = s.Y2 = -1.0f;
  s.Angle0 = heading;
  s.Angle1 = -1.0f;
  s.Radius = 0;
}

// The leg moved sideways by offset cells; the sign of offset chooses the side.
TSegment shifted(const TCorner& a, const TCorner& b, float offset) {
  TVector d{b.X - a.X, b.Y - a.Y}, p;
  PerpVector(&d, &p);
  NormalizeVector(&p);
  return {a.X + p.X * offset, a.Y + p.Y * offset, b.X + p.X * offset, b.Y + p.Y * offset};
}

}  // namespace

// Writes sections from cursor on: a corner that turns takes a line and an arc, a straight one
// takes just a line, and the last leg takes a line and the end marker. Three corners with one turn
// give line, arc, line, end. At most 2 × count - 2 sections are used, so more than 33 corners
// could wrap round the ring of 64 onto its own start.
void GeneratePathSection(TUnit* unit, const TCorner* c, int count, int cursor) {
  if (!unit) return;
  if (count >= 2 && unit->Sections) {
    float px = c[0].X, py = c[0].Y;
    int v = cursor;
    for (int i = 0; i + 1 < count; ++i) {
      TDriveSection& s = *UnitSection(unit, v);
      TDriveSection& next = *UnitSection(unit, v + 1);
      s.Done = 0;
      s.Flags = c[i + 1].Flags;
      next.Flags = 0;
      if (i == count - 2) {
        writeLine(s, px, py, c[i + 1].X, c[i + 1].Y);
        writeEnd(next, c[i + 1], legAngle(c[i], c[i + 1]));
        break;
      }
      const uint16_t in = legAngle(c[i], c[i + 1]), out = legAngle(c[i + 1], c[i + 2]);
      // The 16-bit difference copes with the jump at north, and the fold makes left and right
      // turns alike: in 60000 and out 5000 give 10536.
      int turn = static_cast<uint16_t>(out - in);
      if (turn > 32768) turn = 65536 - turn;
      if (turn == 0) {
        writeLine(s, px, py, c[i + 1].X, c[i + 1].Y);
        px = c[i + 1].X, py = c[i + 1].Y;
        v += 1;
        continue;
      }
      const float maxRadius = (c[i + 1].Flags & 4) ? 1.0f : 2.0f;
      const float r = std::min(legLength(c[i].X, c[i].Y, c[i + 1].X, c[i + 1].Y),
                               legLength(c[i + 1].X, c[i + 1].Y, c[i + 2].X, c[i + 2].Y));
      // u is half the angle between the legs, so the radius is tan(u) × 0.45 × the shorter leg.
      // The arc then touches each leg 0.45 of that length from the corner, and arcs at
      // neighbouring corners cannot overlap. A quarter turn with a shorter leg of 2 cells gives
      // 0.9.
      const double u = (180.0 - turn * 360.0 / 65536.0) / 2.0 * M_PI / 180.0;
      const float radius = std::min(maxRadius, static_cast<float>(std::sin(u) * (0.5 * r * 0.9) / std::sin(M_PI / 2 - u)));
      const TSegment legIn{c[i].X, c[i].Y, c[i + 1].X, c[i + 1].Y};
      const TVector after{c[i + 2].X, c[i + 2].Y};
      const bool left = IsLeftOfLine(&legIn, &after) != 0;
      const float offset = left ? -radius : radius;
      const TSegment a = shifted(c[i], c[i + 1], offset), b = shifted(c[i + 1], c[i + 2], offset);
      // The legs shifted by the radius towards the inside of the turn meet at the arc's centre.
      TVector centre{};
      IntersectSegments(&a, &b, &centre);
      const int side = left ? 16384 : 49152;
      float a0 = static_cast<float>((in + side) & 0xFFFF), a1 = static_cast<float>((out + side) & 0xFFFF);
      // Keeps the angles running one way, falling on a left turn and rising on a right one, so
      // they can be stepped through without a jump. Left from heading 49152 to 32768 gives 0 and
      // 49152, and the start becomes 65536.
      if (left && a1 > a0) a0 += 65536.0f;
      if (!left && a1 < a0) a1 += 65536.0f;
      TDriveSection& arc = next;
      arc.Type = SECTION_ARC;
      arc.Done = 0;
      arc.Flags = 0;
      arc.X0 = centre.X, arc.Y0 = centre.Y;
      const double r0 = a0 * 2.0 * M_PI / 65536.0, r1 = a1 * 2.0 * M_PI / 65536.0;
      arc.X1 = static_cast<float>(centre.X + radius * std::sin(r0));
      arc.Y1 = static_cast<float>(centre.Y - radius * std::cos(r0));
      arc.X2 = static_cast<float>(centre.X + radius * std::sin(r1));
      arc.Y2 = static_cast<float>(centre.Y - radius * std::cos(r1));
      if (arc.X1 == 0.0f || arc.Y1 == 0.0f) _AddToLog(0, "GeneratePathSection", "STOP");
      arc.Angle0 = a0, arc.Angle1 = a1;
      arc.Radius = radius;
      // turn / 182 is the turn in whole degrees: a quarter turn, 16384, gives 90, and with radius
      // 2 about 3.14 cells.
      arc.Total = arc.Remaining = static_cast<float>(turn / 182) * radius * 2.0f * static_cast<float>(M_PI) / 360.0f;
      arc.EventPos = -1.0f;
      // The line stops where the arc begins, and the next line starts at the arc's end, so the
      // corner point itself is not driven over.
      writeLine(s, px, py, arc.X1, arc.Y1);
      s.Flags = c[i + 1].Flags;
      px = arc.X2, py = arc.Y2;
      v += 2;
    }
  }
  unit->AlignFirst = 1;
  unit->SectionsValid = 1;
}
