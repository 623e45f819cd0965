// What the combat-group and strongpoint settings dialogs show and store.
#pragma once

#include <array>
#include <string>

#include "ScenarioDocument.h"

namespace scn {

constexpr int GroupNameLength = 47;
constexpr std::array<const char*, 8> FormationItems = {"C", "/", "\\", "L", "Inf", "-", "-", "User"};

struct ComSetValues {
  std::string Name;
  std::array<bool, 3> Variation{};
  bool PlayerPlatoon = false, Reinforcement = false, LoadedInfantry = false, MultiPlayer = false;
  int Formation = -1;  // the list position; -1 none
  std::string Score;
};
ComSetValues ComSetFor(int group);
// Stores the dialog's values. A score that is no whole number stores nothing
// and shows the message; false then.
bool StoreComSet(int group, const ComSetValues& values);

enum StrongpointKind { spTank = 1, spSoft = 2, spGun = 4 };
// The type from the three boxes, into the strongpoint and its first node's width.
void StoreStrongpointType(int strongpoint, bool tank, bool soft, bool gun);
// Frees the strongpoint and its two nodes.
void DeleteStrongpoint(int strongpoint);

}  // namespace scn
