// The combat-group and strongpoint settings.
#include "GroupSettings.h"

#include <cstring>

#include "Paths.h"
#include "platform/Platform.h"

namespace scn {

namespace {
// Moves the settings of combat groups and strongpoints between the document's tables and the plain
// values a dialog works with. The public functions test the slot first; one outside its table
// gives default values or changes nothing. They write straight into ScenarioDocument, so the undo
// snapshot and the events come only when the caller runs them inside ApplyEdit.
bool GroupInTable(int g) { return g >= 0 && g < MaxCombatGroups; }
bool PosInTable(int s) { return s >= 0 && s < MaxPreDefPos; }
bool NodeInTable(int n) { return n >= 0 && n < MaxNodes; }
}  // namespace

ComSetValues ComSetFor(int group) {
  ComSetValues v;
  if (!GroupInTable(group)) return v;
  const TScnCombatGroup& g = ScenarioDocument.CombatGroups[static_cast<size_t>(group)];
  // strnlen stops at the array's size, so a name that fills it without a closing zero is read
  // correctly.
  v.Name = std::string(g.Name, strnlen(g.Name, sizeof g.Name));
  for (int i = 0; i < 3; ++i) v.Variation[static_cast<size_t>(i)] = g.Variation[i] != 0;
  v.PlayerPlatoon = g.PlayerPlatoon != 0;
  v.Reinforcement = g.Reinforcement != 0;
  v.LoadedInfantry = g.LoadedInfantry != 0;
  v.MultiPlayer = g.MultiPlayer != 0;
  v.Formation = g.DefaultFormation >= 0 && g.DefaultFormation < static_cast<int>(FormationItems.size())
                    ? g.DefaultFormation
                    : -1;
  v.Score = std::to_string(g.Score);
  return v;
}

bool StoreComSet(int group, const ComSetValues& v) {
  if (!GroupInTable(group)) return false;
  int score;
  // Parsed before the first write, so a refused score leaves the whole group as it was.
  if (!ParseWholeNumber(v.Score, score)) {
    plat::messageBox(("'" + v.Score + "' is not a valid integer value").c_str(), "Error");
    return false;
  }
  TScnCombatGroup& g = ScenarioDocument.CombatGroups[static_cast<size_t>(group)];
  SetText(g.Name, v.Name.substr(0, GroupNameLength));
  g.Score = score;
  for (int i = 0; i < 3; ++i) g.Variation[i] = v.Variation[static_cast<size_t>(i)] ? 1 : 0;
  g.PlayerPlatoon = v.PlayerPlatoon;
  g.Reinforcement = v.Reinforcement;
  g.LoadedInfantry = v.LoadedInfantry;
  g.MultiPlayer = v.MultiPlayer;
  g.DefaultFormation = v.Formation;
  return true;
}

void StoreStrongpointType(int strongpoint, bool tank, bool soft, bool gun) {
  if (!PosInTable(strongpoint)) return;
  TScnPreDefPos& p = ScenarioDocument.PreDefPos[static_cast<size_t>(strongpoint)];
  // Each kind is its own bit, so the sum is a set: tank and gun give 1 + 4 = 5.
  p.Type = (tank ? spTank : 0) + (soft ? spSoft : 0) + (gun ? spGun : 0);
  if (NodeInTable(p.Nodes[0])) ScenarioDocument.Nodes[static_cast<size_t>(p.Nodes[0])].Width = p.Type;
}

void DeleteStrongpoint(int strongpoint) {
  if (!PosInTable(strongpoint)) return;
  TScnPreDefPos& p = ScenarioDocument.PreDefPos[static_cast<size_t>(strongpoint)];
  // The nodes go first, as their numbers are lost once the strongpoint itself is reset.
  for (int n : p.Nodes)
    if (NodeInTable(n)) ScenarioDocument.Nodes[static_cast<size_t>(n)] = TScnNode{};
  p = TScnPreDefPos{};
}

}  // namespace scn
