// Shared fixture of the document tests: a fresh document, a private folder
// for files, and the message boxes the code under test showed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "editor/document/ScenarioDocument.h"
#include "testsupport/TestSupport.h"

namespace scn::test {

// Gives the document tests a common starting point: a reset global document, a scratch folder per
// test and a record of the message boxes shown. A box raised by the code under test reaches the
// observer set in SetUp, which stores it in boxes for SawBox to search. Derived fixtures call the
// base SetUp first and the base TearDown last, so their own steps run while the hooks are in
// place. Two free helpers fill unit types and combat groups straight into the data, without going
// through an edit.
struct Box {
  std::string text, caption;
};

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocument();
    boxes.clear();
    plat::setMessageBoxObserver([this](const char* text, const char* caption) {
      boxes.push_back({text, caption});
      return 1;
    });
    plat::setMessageBoxHandler([](const char*, const char*) { return 1; });
    // Path builds on this, so it gives usable names only once SetUp has run.
    dir = scratch.path().string();
  }
  void TearDown() override {
    // The observer captured this, so it must not stay registered after the fixture is gone.
    plat::setMessageBoxObserver(nullptr);
    plat::setMessageBoxHandler(nullptr);
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  // Writes lines joined by CR LF (each line ended).
  std::string WriteLines(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return WriteText(name, text);
  }
  std::string WriteText(const std::string& name, const std::string& text) {
    testsupport::writeFile(Path(name), text);
    return Path(name);
  }
  static std::string ReadText(const std::string& path) { return testsupport::readFile(path); }
  // Looks for a part of the text but wants the whole caption; an empty caption accepts every box.
  bool SawBox(const std::string& textPart, const std::string& caption = {}) const {
    for (const auto& box : boxes)
      if (box.text.find(textPart) != std::string::npos && (caption.empty() || box.caption == caption))
        return true;
    return false;
  }

  std::vector<Box> boxes;
  testsupport::ScratchDir scratch{"scndoc-"};
  std::string dir;
};

// A unit type for the catalogue.
inline TUnits MakeType(const char* name, const char* longName, int nation, int symbol) {
  TUnits type;
  SetText(type.Name, name);
  SetText(type.LongName, longName);
  type.Nationality = static_cast<int8_t>(nation);
  type.SymbolIndex = static_cast<int8_t>(symbol);
  type.FuelLevel = type.AmmoLevel = 80;
  for (auto& m : type.Modification) m = 255;
  return type;
}

// Adds a group with units to the document and the tree, the way the
// combat-group window leaves them before a rebuild.
inline int AddGroup(int slot, int nation, const char* name, std::vector<int> unitSlots,
                    const char* typeName, int x = 0, int y = 0) {
  auto& doc = ScenarioDocument;
  // Unlike the units below, the group is not cleared first, so fields not set here keep their
  // values.
  TScnCombatGroup& g = doc.CombatGroups[slot];
  SetText(g.Name, name);
  g.SlotIndex = slot;
  g.Variation[0] = g.Variation[1] = g.Variation[2] = 1;
  g.PositionX = x;
  g.PositionY = y;
  g.LookAtNode = -1;
  g.FirstCombatScript = -1;
  TreeGroupNode node;
  node.Slot = slot;
  node.Text = name;
  int n = 0;
  for (int u : unitSlots) {
    TUnits& unit = doc.Units[u];
    unit = TUnits{};
    SetText(unit.Name, typeName);
    unit.Nationality = static_cast<int8_t>(nation);
    unit.SlotIndex = u;
    unit.CombatGroup = slot;
    unit.LookAtNode = -1;
    unit.FuelLevel = 90;
    unit.AmmoLevel = 70;
    // Gives each unit its own number within the group: slot 9 yields 0x8090, 0x8091 and so on.
    // Beyond 16 units the numbers run into those of the next slot. The n++ also feeds the
    // positions below.
    unit.ID = 0x8000 | (slot * 16 + n++);
    for (auto& m : unit.Modification) m = 255;
    // With both coordinates 0 the units keep their default position. Otherwise they line up
    // diagonally: for 500, 500 the first stands at 516, 484 and the second at 532, 468.
    if (x != 0 || y != 0) {
      unit.PositionX = x + 16 * n;
      unit.PositionY = y - 16 * n;
    }
    node.Units.push_back({u, typeName, 8, 8});
  }
  // push_back copies the node, so its units have to be complete by now.
  doc.Tree.GetNationalityNode(nation).Groups.push_back(node);
  return slot;
}

}  // namespace scn::test
