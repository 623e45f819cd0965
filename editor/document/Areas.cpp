// Area chains and the area settings dialog's values.
#include "Areas.h"

#include <algorithm>

namespace scn {

namespace {

TScenarioDocument& Doc() { return ScenarioDocument; }
bool AreaInTable(int a) { return a >= 0 && a < MaxAreas; }
bool NodeInTable(int n) { return n >= 0 && n < MaxNodes; }
TScnArea& AreaRec(int a) { return Doc().Areas[static_cast<size_t>(a)]; }
// A name is what marks an area as in use, so clearing the name frees the slot.
bool AreaUsed(int a) { return AreaInTable(a) && !AreaRec(a).Name.empty(); }
bool AreaLinked(int a) { return AreaUsed(a) && AreaRec(a).Link != 0; }

}  // namespace

// Accepts two opposite corners in any order: (9, 2) and (4, 7) give left 4, top 2, right 9, bottom
// 7.
AreaRect OrderedRect(int x0, int y0, int x1, int y1) {
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

AreaRect AreaRectOf(int area) {
  if (!AreaInTable(area)) return {};
  const TScnArea& a = AreaRec(area);
  if (!NodeInTable(a.Nodes[0]) || !NodeInTable(a.Nodes[1])) return {};
  const TScnNode& n0 = Doc().Nodes[static_cast<size_t>(a.Nodes[0])];
  const TScnNode& n1 = Doc().Nodes[static_cast<size_t>(a.Nodes[1])];
  return OrderedRect(n0.X, n0.Y, n1.X, n1.Y);
}

bool RectsOverlap(const AreaRect& a, const AreaRect& b) {
  // The comparisons are strict, so rectangles that only share an edge do not overlap: 0 to 10 and
  // 10 to 20 fail on 10 < 10.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

int GetAreaOfNode(int node) {
  if (!NodeInTable(node) || Doc().Nodes[static_cast<size_t>(node)].BelongsTo != 2) return -1;
  for (int a = 0; a < MaxAreas; ++a)
    if (AreaUsed(a) && (AreaRec(a).Nodes[0] == node || AreaRec(a).Nodes[1] == node)) return a;
  return -1;
}

// NPArea[1] links towards the root and NPArea[0] away from it. An area without a parent is its own
// root.
int GetParentArea(int area) {
  int root = area;
  WalkChain(area, MaxAreas, [](int a) { return AreaRec(a).NPArea[1]; }, [&](int a) {
    root = a;
    return false;
  });
  return root;
}

int GetLastNode(int area) {
  int last = area;
  WalkChain(area, MaxAreas, [](int a) { return AreaRec(a).NPArea[0]; }, [&](int a) {
    last = a;
    return false;
  });
  return last;
}

// Looks at a and what follows it, not at what comes before.
bool IsAreaInChain(int a, int b) {
  bool found = false;
  WalkChain(a, MaxAreas, [](int x) { return AreaRec(x).NPArea[0]; }, [&](int x) {
    found = x == b;
    return found;
  });
  return found;
}

int OverlappingAreasCheck(int area, int x0, int y0, int x1, int y1) {
  AreaRect r = OrderedRect(x0, y0, x1, y1);
  // The last two areas are never linked, so nothing links to them either:
  // their roots are not kept up to date.
  for (int j = 0; j < LinkedAreaCount; ++j) {
    if (j == area || !AreaLinked(j)) continue;
    // A root of j found in the chain from area means the two are joined already. If 0 was put
    // under 3, area 3 later overlaps 0, and without this test it would be linked to itself.
    if (RectsOverlap(r, AreaRectOf(j)) && !IsAreaInChain(area, GetParentArea(j))) return j;
  }
  return -1;
}

void MergeAreas() {
  for (auto& a : Doc().Areas) {
    a.NPArea[0] = a.NPArea[1] = -1;
    a.MergeMark = 0;
  }
  for (int i = 0; i < LinkedAreaCount; ++i) {
    if (!AreaLinked(i)) continue;
    AreaRect r = AreaRectOf(i);
    int o = OverlappingAreasCheck(i, r.Left, r.Top, r.Right, r.Bottom);
    if (o < 0) continue;
    int p = GetParentArea(o);
    TScnArea& pr = AreaRec(p);
    TScnArea& ir = AreaRec(i);
    // Inserts i directly after the root. If 0 and then 1 overlap 3, the chain is first 3, 0 and
    // then 3, 1, 0.
    int t = pr.NPArea[0];
    pr.NPArea[0] = i;
    ir.NPArea[1] = p;
    if (AreaInTable(t)) {
      ir.NPArea[0] = t;
      AreaRec(t).NPArea[1] = i;
    }
  }
  // Roots are stored only after all merging, since a root can itself gain a parent in a later
  // step.
  for (int i = 0; i < LinkedAreaCount; ++i)
    AreaRec(i).NPArea[2] = AreaLinked(i) ? GetParentArea(i) : i;
}

AreaDialogValues AreaDialogFor(int area) {
  AreaDialogValues v;
  if (!AreaInTable(area)) return v;
  TScnArea& a = AreaRec(area);
  for (int k = 0; k < AreaFlagCount; ++k) v.Flags[static_cast<size_t>(k)] = (a.Flags >> k) & 1;
  // An unnamed area gets a proposed name in the dialog only, but its Link is set in the document
  // at once, so v.Link below is true.
  if (a.Name.empty()) {
    v.Name = "Area " + std::to_string(area);
    a.Link = 1;
  } else {
    v.Name = a.Name;
    if (a.NPArea[1] != -1) {
      int root = GetParentArea(area);
      v.ParentName = AreaInTable(root) ? AreaRec(root).Name : std::string();
      // An empty ParentName means no parent, so a nameless root is shown as a space.
      if (v.ParentName.empty()) v.ParentName = " ";
    }
  }
  v.Link = a.Link != 0;
  return v;
}

void StoreAreaSettings(int area, const AreaDialogValues& values) {
  if (!AreaInTable(area)) return;
  TScnArea& a = AreaRec(area);
  // Starting from zero clears the flags that are now off. The chains stay as they are until
  // MergeAreas runs again.
  a.Flags = 0;
  for (int k = 0; k < AreaFlagCount; ++k)
    if (values.Flags[static_cast<size_t>(k)]) a.Flags |= 1 << k;
  a.Name = values.Name.substr(0, 31);
  a.Link = values.Link ? 1 : 0;
}

void RemoveArea(int area) {
  if (!AreaInTable(area)) return;
  TScnArea& a = AreaRec(area);
  for (int n : a.Nodes)
    if (NodeInTable(n) && Doc().Nodes[static_cast<size_t>(n)].BelongsTo == 2)
      Doc().Nodes[static_cast<size_t>(n)] = TScnNode{};
  a = TScnArea{};
}

bool CreateAreaNodes(int area, int x0, int y0, int x1, int y1) {
  if (!AreaInTable(area)) return false;
  int b = GetFreeNode(0);
  if (b < 0) return false;
  // Node b is not marked yet, so the search goes on after it. Both nodes are found before anything
  // is written, and a failure leaves the document unchanged.
  int c = GetFreeNode(b + 1);
  if (c < 0) return false;
  AreaRect r = OrderedRect(x0, y0, x1, y1);
  TScnNode& first = Doc().Nodes[static_cast<size_t>(b)];
  first = TScnNode{};
  first.X = r.Left;
  first.Y = r.Top;
  first.BelongsTo = 2;
  TScnNode& second = Doc().Nodes[static_cast<size_t>(c)];
  second = TScnNode{};
  second.X = r.Right;
  second.Y = r.Bottom;
  second.BelongsTo = 2;
  AreaRec(area).Nodes[0] = b;
  AreaRec(area).Nodes[1] = c;
  return true;
}

}  // namespace scn
