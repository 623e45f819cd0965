// Path operations of the map's path tool and the path settings dialog.
#include "Paths.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/Platform.h"

namespace scn {

namespace {

TScenarioDocument& Doc() { return ScenarioDocument; }

bool PathNodeInTable(int k) { return k >= 0 && k < MaxPathNodes; }
bool NodeInTable(int n) { return n >= 0 && n < MaxNodes; }
bool PathInTable(int p) { return p >= 0 && p < MaxPaths; }
// A path counts as used when its name is not empty; the lookups below skip the others.
bool PathUsed(int p) { return PathInTable(p) && Doc().Paths[static_cast<size_t>(p)].Name[0] != 0; }

TScnPathNode& PN(int k) { return Doc().PathNodes[static_cast<size_t>(k)]; }
TScnNode& MapNode(int n) { return Doc().Nodes[static_cast<size_t>(n)]; }
TScnPath& PathRec(int p) { return Doc().Paths[static_cast<size_t>(p)]; }

bool IsPathKind(int belongsTo) { return belongsTo == 1 || belongsTo == 7; }

// The path nodes of a path from its first node along the next links; a
// broken or cyclic chain stops at the table's end.
std::vector<int> PathNodesOf(int path) {
  std::vector<int> nodes;
  if (!PathInTable(path)) return nodes;
  // The callback returns false so that the walk goes on to the next link.
  WalkChain(PathRec(path).SENode[0], MaxPathNodes, [](int k) { return PN(k).NPNode[0]; },
            [&](int k) {
              nodes.push_back(k);
              return false;
            });
  return nodes;
}

void FreePathNodeEntry(int k) { PN(k) = TScnPathNode{}; }

// Gives the centre of the 16-unit cell that holds a non-negative v: 37 becomes 2 * 16 + 8 = 40.
int SnapToCell(int v) { return (v / 16) * 16 + 8; }

}  // namespace

// The whole text must be a number: leading spaces and one sign are accepted, but a trailing space,
// a lone sign or empty text fails. On failure value keeps what it had.
bool ParseWholeNumber(const std::string& text, int& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // The limit is one above the largest int so that "-2147483648" still passes; the unsigned form
    // is refused further down. Stopping here also keeps v from overflowing on long input.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<int>(v);
  return true;
}

int CountPathNodes(int path) { return static_cast<int>(PathNodesOf(path).size()); }

// When paths share the node, the one with the lowest index is reported. Both results are -1 when
// no used path holds it.
void IsNodeInPath(int node, int& path, int& pathNode) {
  path = pathNode = -1;
  if (node < 0) return;
  for (int p = 0; p < MaxPaths; ++p) {
    if (!PathUsed(p)) continue;
    for (int k : PathNodesOf(p))
      if (PN(k).Node == node) {
        path = p;
        pathNode = k;
        return;
      }
  }
}

// Reverses a path's direction by exchanging its two ends and the two links of each path node. The
// old first node is read before the ends are exchanged, because the walk has to start there.
void SwapPath(int path) {
  if (!PathInTable(path)) return;
  TScnPath& rec = PathRec(path);
  int first = rec.SENode[0];
  std::swap(rec.SENode[0], rec.SENode[1]);
  // The walk follows the old next link, which sits in the previous slot once swapped.
  WalkChain(first, MaxPathNodes, [](int k) { return PN(k).NPNode[1]; }, [](int k) {
    std::swap(PN(k).NPNode[0], PN(k).NPNode[1]);
    return false;
  });
}

// Adds a point to the path being drawn, reusing a path node under the position if there is one.
// Returns the path node to go on from, or -1 when the drawing ended on another end or a table is
// full; joined tells these two cases apart.
int CreatePathNode(const MapTransform& view, PathEditState& state, int x, int y, bool& joined,
                   int previous) {
  auto& doc = Doc();
  joined = false;
  ClientPoint c = view.MapToClient(x, y);
  int n = GetNodeAtXY(view, c.x, c.y);
  // A node of another kind under the position is ignored, and a new node is made there instead.
  if (NodeInTable(n) && !IsPathKind(MapNode(n).BelongsTo)) n = -1;
  // A full table is not yet an error here, because continuing, closing or merging paths needs no
  // new entry.
  int p = GetFreePathNode();

  if (!NodeInTable(n)) {
    if (p < 0) return -1;
    n = GetFreeNode(0);
    if (n < 0) return -1;
    TScnNode& node = MapNode(n);
    node = TScnNode{};
    node.X = x;
    node.Y = y;
    node.BelongsTo = state.RoadMode ? 7 : 1;
    node.Width = 0;
  } else {
    int q, k;
    IsNodeInPath(n, q, k);
    if (q >= 0) {
      TScnPathNode& kn = PN(k);
      bool drawn = q == state.Index;
      if (drawn && kn.NPNode[0] == -1) {
        joined = true;  // the path's own last node ends the drawing
        return -1;
      }
      // A closed path has ClosedPathMark in place of -1 at its ends, so its end nodes count as
      // inner too and can only be crossed.
      bool inner = kn.NPNode[0] != -1 && kn.NPNode[1] != -1;
      if (!inner) {
        TScnPath& qr = PathRec(q);
        if (previous == -1) {
          // Continue path q from this end.
          if (k == qr.SENode[0]) SwapPath(q);
          if (PathInTable(state.Index)) PathRec(state.Index) = TScnPath{};
          state.Index = q;
          state.LastPathNode = k;
          return k;
        }
        joined = true;
        // The drawn path's end is brought up to date first, because closing and merging both read
        // it.
        if (PathInTable(state.Index) && PathNodeInTable(state.LastPathNode))
          PathRec(state.Index).SENode[1] = state.LastPathNode;
        // The drawing came back to its own first node. The mark goes into the last node's next
        // link and the first node's previous link, and no path node is added for the closing
        // section.
        if (drawn && k == qr.SENode[0]) {
          int last = qr.SENode[1];
          if (PathNodeInTable(last)) PN(last).NPNode[0] = ClosedPathMark;
          kn.NPNode[1] = ClosedPathMark;
          return -1;
        }
        if (!PathInTable(state.Index) || !PathNodeInTable(state.LastPathNode)) return -1;
        // Merge the drawn path into q behind q's end k.
        if (k == qr.SENode[0]) SwapPath(q);
        // Both paths are turned so that the drawn path's last node follows k. If q is 1-2-3,
        // joined at 3, and the drawing is 7-8-9, the result is 1-2-3-9-8-7 under index q, and the
        // drawn path's record is cleared.
        SwapPath(state.Index);
        PN(k).NPNode[0] = state.LastPathNode;
        PN(state.LastPathNode).NPNode[1] = k;
        qr.SENode[1] = PathRec(state.Index).SENode[1];
        PathRec(state.Index) = TScnPath{};
        state.Index = q;
        return -1;
      }
      // An inner node: the new path node crosses the other path here.
    }
    if (p < 0) return -1;
  }
  (void)doc;
  // Only the links between the path nodes are set here; the path's SENode and state.LastPathNode
  // are left to the caller.
  TScnPathNode& pn = PN(p);
  pn.Node = n;
  pn.NPNode[0] = -1;
  pn.NPNode[1] = previous;
  if (PathNodeInTable(previous)) PN(previous).NPNode[0] = p;
  return p;
}

// A count of one means that only the caller's own path node still uses the map node. The call must
// therefore come before that path node is cleared; otherwise the last use would count as zero and
// the node would stay.
void FreeNodeIfUnshared(int node) {
  if (!NodeInTable(node)) return;
  int count = 0;
  for (const auto& pn : Doc().PathNodes)
    if (pn.Node == node) ++count;
  if (count == 1) MapNode(node) = TScnNode{};
}

void DeletePath(int path) {
  if (!PathInTable(path)) return;
  // The path nodes are collected before the loop, so clearing an entry does not cut the walk. A
  // node that the path passes twice is freed at its second entry, when one use is left.
  for (int k : PathNodesOf(path)) {
    FreeNodeIfUnshared(PN(k).Node);
    FreePathNodeEntry(k);
  }
  PathRec(path) = TScnPath{};
}

bool IsPointOnSection(int px, int py, int x0, int y0, int x1, int y1) {
  float ax, ay, bx, by;
  if (x0 < x1) {
    ax = static_cast<float>(x0), ay = static_cast<float>(y0);
    bx = static_cast<float>(x1), by = static_cast<float>(y1);
  } else {
    ax = static_cast<float>(x1), ay = static_cast<float>(y1);
    bx = static_cast<float>(x0), by = static_cast<float>(y0);
  }
  float ymin = std::fmin(ay, by), ymax = std::fmax(ay, by);
  float fx = static_cast<float>(px), fy = static_cast<float>(py);
  // This is the section's bounding box widened by 16 units; without it the line test below would
  // also accept points far beyond the ends.
  if (fx < ax - 16 || fx > bx + 16 || fy < ymin - 16 || fy > ymax + 16) return false;
  float dx = bx - ax, dy = by - ay;
  if (std::fabs(dx) < 0.05f && std::fabs(dy) < 0.05f) return false;
  // The longer axis is the divisor, so the slope stays within 1 and a vertical section does not
  // divide by zero. The distance is measured along the other axis: for (0,0)-(100,50) and the
  // point (40,45) the line is at y 20, and 25 is below 32, a hit.
  if (std::fabs(dx) > std::fabs(dy)) {
    float m = dy / dx, c = ay - m * ax;
    return std::fabs(fy - (m * fx + c)) < 32;
  }
  float m = dx / dy, c = ax - m * ay;
  return std::fabs(fx - (m * fy + c)) < 32;
}

// Returns the first matching path by index, with the section's two path nodes in next-link order.
// Without a hit all three are -1.
int GetPathSectionAt(int x, int y, int& from, int& to) {
  from = to = -1;
  auto onSection = [&](int a, int b) {
    int na = PN(a).Node, nb = PN(b).Node;
    if (!NodeInTable(na) || !NodeInTable(nb)) return false;
    return IsPointOnSection(x, y, MapNode(na).X, MapNode(na).Y, MapNode(nb).X, MapNode(nb).Y);
  };
  for (int p = 0; p < MaxPaths; ++p) {
    if (!PathUsed(p)) continue;
    std::vector<int> nodes = PathNodesOf(p);
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
      if (onSection(nodes[i], nodes[i + 1])) {
        from = nodes[i];
        to = nodes[i + 1];
        return p;
      }
    // The closing section has no link of its own, only the mark at the last node, so the loop
    // above does not reach it.
    if (nodes.size() >= 2 && PN(nodes.back()).NPNode[0] == ClosedPathMark &&
        onSection(nodes.back(), nodes.front())) {
      from = nodes.back();
      to = nodes.front();
      return p;
    }
  }
  return -1;
}

int DelSection(int path) {
  if (!PathInTable(path)) return 1;
  // Two nodes are the least a path keeps. The result is 1 even when nothing was removed.
  if (CountPathNodes(path) < 3) return 1;
  TScnPath& rec = PathRec(path);
  int last = rec.SENode[1];
  if (!PathNodeInTable(last) || !PathNodeInTable(PN(last).NPNode[1])) return 1;
  int before = PN(last).NPNode[1];
  // The map node goes first, while its path node still counts as a use.
  FreeNodeIfUnshared(PN(last).Node);
  PN(before).NPNode[0] = -1;
  rec.SENode[1] = before;
  FreePathNodeEntry(last);
  // The path is open now: the first node loses its closing mark too.
  if (PathNodeInTable(rec.SENode[0]) && PN(rec.SENode[0]).NPNode[1] == ClosedPathMark)
    PN(rec.SENode[0]).NPNode[1] = -1;
  return 1;
}

int InsertNode(const PathEditState& state) {
  int from = state.HoverSectionFrom, to = state.HoverSectionTo;
  if (from == -1 || to == -1) return 0;
  if (!PathNodeInTable(from) || !PathNodeInTable(to) || !PathInTable(state.Index)) return 0;
  const TScnPath& rec = PathRec(state.Index);
  // The section between the two ends is refused. In a closed path it is held by marks and not by
  // the links rewritten below; the only section of a two-node path is caught as well.
  if ((from == rec.SENode[0] && to == rec.SENode[1]) ||
      (from == rec.SENode[1] && to == rec.SENode[0])) {
    plat::messageBox("Pathsection between Start & EndNode. Will be fixed in a few days",
                     "InsertNode");
    return 0;
  }
  int nf = PN(from).Node, nt = PN(to).Node;
  if (!NodeInTable(nf) || !NodeInTable(nt)) return 0;
  // Both free entries are found before any link changes, so a full table leaves the path as it
  // was.
  int p = GetFreePathNode();
  if (p < 0) return 0;
  int n = GetFreeNode(0);
  if (n < 0) return 0;
  TScnPathNode& pn = PN(p);
  pn.NPNode[0] = to;
  // This relies on to following from along the next links, the order in which GetPathSectionAt
  // reports them.
  pn.NPNode[1] = from;
  PN(from).NPNode[0] = p;
  PN(to).NPNode[1] = p;
  TScnNode& node = MapNode(n);
  node = TScnNode{};
  // The new node lies halfway: X 100 and 240 give 170, which the snap for path type 1 moves to
  // 168.
  node.X = (MapNode(nf).X + MapNode(nt).X) / 2;
  node.Y = (MapNode(nf).Y + MapNode(nt).Y) / 2;
  if (rec.PathType == 1) {
    node.X = SnapToCell(node.X);
    node.Y = SnapToCell(node.Y);
  }
  node.BelongsTo = MapNode(nf).BelongsTo;
  node.Width = MapNode(nf).Width;
  pn.Node = n;
  return 1;
}

int DelNode(int node) {
  int q, k;
  IsNodeInPath(node, q, k);
  if (q < 0 || CountPathNodes(q) <= 2) return 0;
  TScnPath& rec = PathRec(q);
  TScnPathNode& kn = PN(k);
  int next = kn.NPNode[0], prev = kn.NPNode[1];
  // When an end node is removed, its neighbour becomes the new end and takes over the old end's
  // link value itself, not a fixed -1.
  if (prev < 0) {
    rec.SENode[0] = next;
    if (PathNodeInTable(next)) PN(next).NPNode[1] = prev;
  } else if (next < 0) {
    rec.SENode[1] = prev;
    if (PathNodeInTable(prev)) PN(prev).NPNode[0] = next;
  } else {
    if (PathNodeInTable(prev)) PN(prev).NPNode[0] = next;
    if (PathNodeInTable(next)) PN(next).NPNode[1] = prev;
  }
  FreeNodeIfUnshared(node);
  FreePathNodeEntry(k);
  return 1;
}

void NextRoadType(int path, int roadTextureCount) {
  if (!PathInTable(path) || roadTextureCount <= 0) return;
  TScnPath& rec = PathRec(path);
  // The remainder keeps the sign of a negative value, so it is moved into range first: with 4
  // textures, -1 becomes 3 and the next one is 0.
  int t = rec.RoadTextur % roadTextureCount;
  if (t < 0) t += roadTextureCount;
  rec.RoadTextur = (t + 1) % roadTextureCount;
}

// Distance is |dx| + |dy| in map units, and the lower index wins a tie. Nodes at (0,0) count as
// free. With no candidate the result and the distance are both -1.
int NearestPathNodeTo(int node, int& distance) {
  distance = -1;
  if (!NodeInTable(node)) return -1;
  const TScnNode& dragged = MapNode(node);
  int best = -1;
  for (int i = 0; i < MaxNodes; ++i) {
    if (i == node) continue;
    const TScnNode& o = MapNode(i);
    if ((o.X == 0 && o.Y == 0) || !IsPathKind(o.BelongsTo)) continue;
    int d = std::abs(o.X - dragged.X) + std::abs(o.Y - dragged.Y);
    if (best < 0 || d < distance) {
      best = i;
      distance = d;
    }
  }
  return best;
}

bool LinkNodes(int node, const ConfirmBox& confirm) {
  int d;
  int target = NearestPathNodeTo(node, d);
  // Only nodes less than 16 units apart can be linked. The box shows whole metres at 10 per 16
  // units, so a distance of 12 reads "7m".
  if (target < 0 || d >= 16) return false;
  std::string text = "Link Nodes\n\rDistance: " + std::to_string(d * 10 / 16) + "m";
  if (!confirm || !confirm(text, "Link Nodes")) return false;
  // Every path node that used the dragged node is moved to the target before the node is cleared;
  // otherwise those paths would point at an empty node.
  for (auto& pn : Doc().PathNodes)
    if (pn.Node == node) pn.Node = target;
  MapNode(node) = TScnNode{};
  return true;
}

PathDialogValues PathDialogFor(int path) {
  PathDialogValues v;
  if (!PathInTable(path)) return v;
  const TScnPath& rec = PathRec(path);
  v.Name = rec.Name;
  v.Defensive = rec.Defensive != 0;
  v.Offensive = rec.Offensive != 0;
  v.Retreat = rec.Retreat != 0;
  int first = rec.SENode[0];
  int width = 0;
  // The dialog shows the first node's width for the whole path, or 0 when the path has no valid
  // first node.
  if (PathNodeInTable(first) && NodeInTable(PN(first).Node)) width = MapNode(PN(first).Node).Width;
  v.Width = std::to_string(width);
  return v;
}

namespace {
bool CheckWidth(const std::string& text, int& width) {
  if (ParseWholeNumber(text, width)) return true;
  plat::messageBox(("'" + text + "' is not a valid integer value").c_str(), "Error");
  return false;
}
}  // namespace

bool StorePathSettings(int path, const PathDialogValues& values) {
  int width;
  // The width is checked before anything is written, so a bad entry leaves the name and the flags
  // unchanged too.
  if (!PathInTable(path) || !CheckWidth(values.Width, width)) return false;
  TScnPath& rec = PathRec(path);
  SetText(rec.Name, values.Name);
  rec.Defensive = values.Defensive;
  rec.Offensive = values.Offensive;
  rec.Retreat = values.Retreat;
  for (int k : PathNodesOf(path)) {
    int n = PN(k).Node;
    // Only nodes without a width receive it, so widths set for single nodes survive. A node shared
    // with a crossing path is filled for both.
    if (NodeInTable(n) && MapNode(n).Width == 0) MapNode(n).Width = width;
  }
  return true;
}

bool StoreNodeWidth(int node, const std::string& text) {
  int width;
  if (!NodeInTable(node) || !CheckWidth(text, width)) return false;
  // A single node's width is always overwritten. Storing 0 lets the next StorePathSettings on its
  // path fill it again.
  MapNode(node).Width = width;
  return true;
}

}  // namespace scn
