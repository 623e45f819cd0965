// The demo's language files as the AI library reads them, and the texts the
// engine asks of them: every id it shows has a text, and the in-game menus
// built from them read as a player expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/core/GlobalRecords.h"
#include "ai/tests/AITestEnv.h"
#include "ai/world/Language.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/Commands.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HalSettings.h"
#include "engine/host/Menus.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The demo's two language files in a private install, so that the AI's log
// lands in scratch and never in the repository's data.
struct DemoLanguage : testing::Test {
  AITestEnv env;
  fs::path data = testsupport::demoDataDir() / "target";
  void SetUp() override {
    setenv("BRANNOCH_REGISTRY", (env.root / "registry.ini").c_str(), 1);
    InitAllocTracer(env.target.c_str());
    fs::create_directories(env.target / "Scenario");
    fs::copy_file(data / "DATA" / "GlobalEnglish.txt", env.target / "DATA" / "GlobalEnglish.txt");
    fs::copy_file(data / "Scenario" / "DemoEnglish.txt", env.target / "Scenario" / "DemoEnglish.txt");
    ASSERT_GT(LoadLanguage("Demo", "Global", 0), 0);
  }
  void TearDown() override {
    ShutDownLanguage();
    unsetenv("BRANNOCH_REGISTRY");
  }
};

struct IdRange {
  int first, last;
  const char* use;
};

// Every id the engine looks up or posts itself (the AI's own ids are the
// AI's tests' business).
constexpr IdRange kEngineIds[] = {
    {485, 485, "pause"},
    {565, 568, "goal headings"},
    {600, 601, "loader's ammunition report"},
    {700, 703, "map page tabs"},
    {713, 713, "engine stalled"},
    {715, 715, "platoon page"},
    {716, 716, "gear change"},
    {717, 728, "platoon page and member names"},
    {730, 733, "goal states"},
    {740, 758, "platoon modes, member states, fuel, map header"},
    {760, 763, "mission-end result"},
    {764, 767, "crew status"},
    {771, 773, "member standing"},
    {780, 793, "target kinds and unit labels"},
    {800, 804, "ammunition names"},
    {810, 812, "chat options"},
    {815, 819, "artillery page and clock formats"},
    {830, 833, "hatch, outside view, start"},
    {836, 839, "part status"},
    {840, 871, "damage-part labels"},
    {880, 887, "key-modifier words"},
    {902, 903, "platoon log lines"},
};

TEST_F(DemoLanguage, EveryIdTheEngineAsksForHasAText) {
  for (const IdRange& r : kEngineIds)
    for (int id = r.first; id <= r.last; ++id) {
      const char* text = GetMsgString(id);
      ASSERT_NE(text, nullptr) << id << " (" << r.use << ")";
      EXPECT_NE(text[0], '\0') << id << " (" << r.use << ")";
    }
  EXPECT_EQ(countOf(env.log(), "Something"), 0);
}

// The engine's own texts sit in the global file, so a scenario whose file
// holds none (one the editor wrote) still shows them; only ids the AI's
// placeholders also use are the demo scenario's.
TEST_F(DemoLanguage, TheEnginesOwnTextsNeedNoScenarioText) {
  ShutDownLanguage();
  AITestEnv::write(env.target / "Scenario" / "BlankEnglish.txt", "[Messages]\n[ChunkEnd]\n");
  const size_t logBefore = env.log().size();
  ASSERT_GT(LoadLanguage("Blank", "Global", 0), 0);
  for (const IdRange& r : kEngineIds)
    for (int id = std::max(r.first, 734); id <= r.last; ++id)
      EXPECT_NE(GetMsgString(id), nullptr) << id << " (" << r.use << ")";
  // The global file alone holds no id twice and none out of range.
  const std::string log = env.log().substr(logBefore);
  EXPECT_EQ(countOf(log, "twice"), 0) << log;
  EXPECT_EQ(countOf(log, "out of Range"), 0) << log;
}

// The demo's menus with the demo's key layout and modifier words.
struct DemoMenus : DemoLanguage {
  std::vector<TUnit> units = std::vector<TUnit>(64);
  TUnit* savedUnits = nullptr;
  void SetUp() override {
    DemoLanguage::SetUp();
    vxSetAIEntry("GetMsgString", reinterpret_cast<void*>(&GetMsgString));
    const std::string dir = (data / "DATA").string() + "/";
    vxLoadKeyLayout((dir + "layout.txt").c_str(), (dir + "keytable.txt").c_str());
    engineHost.gameIni = dir + "BR_GAME.INI";
    menuSystem = MenuSystem{};
    renderSize.width = 640, renderSize.height = 480;
    vxLoadMenus();
    savedUnits = _Unit;
    _Unit = units.data();
  }
  void TearDown() override {
    _Unit = savedUnits;
    vxPlayerUnit = -1;
    commandServices = CommandServices{};
    vxSetMenuState(0);
    vxSetAIEntry("GetMsgString", nullptr);
    keyBindings.clear();
    DemoLanguage::TearDown();
  }
  const MenuLine& line(int menu, int n) const { return menuSystem.menus[menu].lines[n]; }
};

TEST_F(DemoMenus, KeyHintsNameTheKeyAndItsModifier) {
  const struct {
    int menu, line;
    const char* text;
    const char* hint;
  } cases[] = {
      {0, 3, "Map", "Enter"},                 // no modifier: the key alone
      {0, 4, "Screenshot", "F12"},            // any modifier: the key alone
      {1, 0, "Line", "Tab+1"},                // the key after the mode key
      {2, 2, "Cease fire", "Shift+c"},        // a key without a display name gives its character
      {2, 0, "Select all", "0"},              // the same without a modifier
      {3, 12, "Leave the mission", "Ctrl+Esc"},
      {0, 0, "Formation", ""},                // a sub-menu has no key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(line(c.menu, c.line).text, c.text);
    EXPECT_STREQ(line(c.menu, c.line).hint, c.hint);
  }
}

TEST_F(DemoMenus, MissionEndMenuNamesTheResultAndEachCrewMember) {
  vxPlayerUnit = 0;
  units[0].State = 1;
  // Commander killed, gunner badly wounded; the others fit.
  auto* bytes = reinterpret_cast<uint8_t*>(&units[0]) + offsetof(TUnit, Part);
  bytes[16 * 4] = 3;
  bytes[16 * 2] = 2;
  engineHost.options.canSkip = 1;
  commandServices.gameMode = [] { return 1; };
  vxFillMenuLines();
  EXPECT_STREQ(line(3, 2).text, "Mission accomplished");
  const char* crew[] = {"Commander : killed", "Driver : fit", "Gunner : badly wounded", "Loader : fit",
                        "Radio operator : fit"};
  for (int k = 0; k < 5; ++k) EXPECT_STREQ(line(3, 5 + k).text, crew[k]) << k;
  vxSetMenuState(0);
  // A campaign that cannot skip the mission says so for a mission not won.
  engineHost.options.canSkip = 0;
  commandServices.gameMode = [] { return 2; };
  vxFillMenuLines();
  EXPECT_STREQ(line(3, 2).text, "This mission must be won to go on");
}

}  // namespace
