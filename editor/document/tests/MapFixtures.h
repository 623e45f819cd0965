// Shared pieces of the map tests: a canvas that records what is painted, and
// helpers that put nodes, paths and placed groups into the document.
#pragma once

#include <string>
#include <vector>

#include "editor/document/MapView.h"
#include "editor/document/tests/DocumentTestEnv.h"

namespace scn::test {

struct RecordedLine {
  int x1, y1, x2, y2;
  uint32_t colour;
};
struct RecordedSymbol {
  ClientRect source, dest;
  bool invert;
};

class RecordingCanvas : public MapCanvas {
 public:
  void FillRect(const ClientRect& r, uint32_t colour) override { fills.push_back({r, colour}); }
  void Line(int x1, int y1, int x2, int y2, uint32_t colour) override {
    lines.push_back({x1, y1, x2, y2, colour});
  }
  void Frame(int x1, int y1, int x2, int y2, uint32_t colour) override {
    frames.push_back({x1, y1, x2, y2, colour});
  }
  void Symbol(const ClientRect& source, const ClientRect& dest, bool invert) override {
    symbols.push_back({source, dest, invert});
  }
  void Text(int x, int y, const std::string& text, int height, uint32_t colour) override {
    texts.push_back(text);
  }
  void RotatedText(int x, int y, const std::string& text, int size, int angle) override {
    texts.push_back(text);
    angles.push_back(angle);
  }
  void Landscape(const ClientRect& dest, const ClientRect& source) override {
    landscapeDest = dest;
    landscapeSource = source;
  }
  bool HasLine(int x1, int y1, int x2, int y2, uint32_t colour) const {
    for (const auto& l : lines)
      if (l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2 && l.colour == colour) return true;
    return false;
  }

  std::vector<std::pair<ClientRect, uint32_t>> fills;
  std::vector<RecordedLine> lines, frames;
  std::vector<RecordedSymbol> symbols;
  std::vector<std::string> texts;
  std::vector<int> angles;
  ClientRect landscapeDest, landscapeSource;
};

// A 200 x 200 landscape in a 640 x 480 paint box.
inline MapTransform View200(float zoom = 1.0f, int sx = 0, int sy = 0) {
  MapTransform v;
  v.W = v.H = v.LandscapeW = v.LandscapeH = 200;
  v.ClientW = 640;
  v.ClientH = 480;
  v.MapZoom = zoom;
  v.ScrollX = sx;
  v.ScrollY = sy;
  return v;
}

inline int PutNode(int slot, int x, int y, int belongsTo, int width = 1) {
  TScnNode& n = ScenarioDocument.Nodes[slot];
  n = TScnNode{};
  n.X = x;
  n.Y = y;
  n.BelongsTo = static_cast<uint8_t>(belongsTo);
  n.Width = width;
  return slot;
}

// A path through the given path-node slots, each on the node of the same
// index in nodes; the last link is -1.
inline void PutPath(int slot, const char* name, int type, const std::vector<int>& pathNodes,
                    const std::vector<int>& nodes) {
  auto& doc = ScenarioDocument;
  for (size_t i = 0; i < pathNodes.size(); ++i) {
    TScnPathNode& pn = doc.PathNodes[pathNodes[i]];
    pn.Node = nodes[i];
    pn.NPNode[0] = i + 1 < pathNodes.size() ? pathNodes[i + 1] : -1;
    pn.NPNode[1] = i > 0 ? pathNodes[i - 1] : -1;
  }
  TScnPath& p = doc.Paths[slot];
  SetText(p.Name, name);
  p.PathType = static_cast<uint8_t>(type);
  p.SENode[0] = pathNodes.front();
  p.SENode[1] = pathNodes.back();
}

// Gives the group and its units symbols at their positions, as a load does.
inline void GiveSymbols(int group) {
  auto& doc = ScenarioDocument;
  TScnCombatGroup& g = doc.CombatGroups[group];
  g.FirstUnitSlot = -1;
  for (auto& root : {0, 1, 2})
    for (const auto& node : doc.Tree.GetNationalityNode(root).Groups)
      if (node.Slot == group) {
        g.NrUnits = static_cast<int8_t>(node.Units.size());
        if (!node.Units.empty()) g.FirstUnitSlot = node.Units.front().Slot;
        for (const auto& u : node.Units) {
          TUnits& unit = doc.Units[u.Slot];
          unit.SpriteIndex = AddSprite(unit.PositionX, unit.PositionY, 0, 0, 22, 23, u.Slot, false);
        }
      }
  g.SpriteIndex = AddSprite(g.PositionX, g.PositionY, 0, 23, 22, 23, group, true);
}

}  // namespace scn::test
