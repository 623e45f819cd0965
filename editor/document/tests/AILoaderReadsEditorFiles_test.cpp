// A scenario loaded and saved by the editor is read by the AI library's own
// loader with the same groups, units and goals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "ai/core/AIRecords.h"
#include "platform/Platform.h"
#include "editor/document/ScenarioDocument.h"
#include "ai/tests/DemoDataEnv.h"

namespace {

// Plain values copied out of the AI library's global tables, so that two loads can be compared
// after the tables have been filled again.
struct AIView {
  std::vector<std::tuple<std::string, int>> groups;          // name, nation
  std::vector<std::tuple<int, int, int, int, int>> units;    // nation, type, x, y, heading
  std::vector<std::tuple<std::string, int, int, int>> goals;  // name, priority, kind, percent
};

AIView LoadWithAI(const char* name) {
  AIView view;
  EXPECT_EQ(LoadSCNFile(name, 0, 0, 0), 1) << name;
  for (int p = 0; p < MAXPLATOON; ++p)
    if (_Platoon[p].Name[0]) view.groups.emplace_back(_Platoon[p].Name, _Platoon[p].Nation);
  for (int u = 0; u < MAXUNIT; ++u) {
    const TUnit& unit = _Unit[u];
    // An ID of 0 marks an unused record.
    if (unit.ID == 0) continue;
    view.units.emplace_back(unit.Nation, unit.UnitType, unit.PosX, unit.PosY, unit.Heading);
  }
  for (const TMissionGoal& goal : _MissionGoal)
    view.goals.emplace_back(goal.Name, goal.Priority, goal.Kind, goal.Percent);
  // The values are copied by now, so the loader's data can be released before the next scenario is
  // loaded.
  ShutDownSCNFile();
  // Groups and units are sorted, so a different slot order after saving is no difference. Goals
  // stay as read, so their order is compared as well.
  std::sort(view.groups.begin(), view.groups.end());
  std::sort(view.units.begin(), view.units.end());
  return view;
}

TEST(AILoaderReadsEditorFiles, DemoScenarioSurvivesTheEditor) {
  DemoDataEnv env;
  std::filesystem::path demo = env.target / "Scenario" / "Demo.scn";
  ASSERT_TRUE(std::filesystem::exists(demo)) << "the demo scenario belongs in the data folder";
  // Answers each message box with 1, so the run does not wait for a user.
  plat::setMessageBoxHandler([](const char*, const char*) { return 1; });
  ASSERT_EQ(InitCSV(), 1);
  AIView before = LoadWithAI("Demo");
  // Two empty views would compare equal and prove nothing, so the first load must have found
  // groups and units.
  ASSERT_FALSE(before.groups.empty());
  ASSERT_FALSE(before.units.empty());

  // The editor's document starts empty, so what is saved comes from the file just loaded.
  scn::ResetDocument();
  ASSERT_TRUE(scn::LoadCombatGroups(demo.string()));
  ASSERT_TRUE(scn::SaveScenario((env.target / "Scenario" / "EdDemo.scn").string()));
  AIView after = LoadWithAI("EdDemo");

  EXPECT_EQ(after.groups, before.groups);
  EXPECT_EQ(after.units, before.units);
  EXPECT_EQ(after.goals, before.goals);
  ShutDownCSV();
  plat::setMessageBoxHandler(nullptr);
}

}  // namespace
