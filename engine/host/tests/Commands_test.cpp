/*
 * Checks the path from key names in a layout file to the effect of a command. The fixture resets
 * the global command and input state and replaces the AI entries, the view change and the turn
 * services with recorders. Most keyboard tests write a layout, hold keys through frame() and count
 * the orders; the others call vxExecuteCommand directly. What a frame leaves in previousInput
 * decides whether a key counts as newly pressed, so the order of frames is part of each test.
 */
#include "engine/host/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ai/core/GlobalRecords.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/EngineExit.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Menus.h"
#include "platform/Platform.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"
#include "AILogRecorder.h"

namespace {

// The AI entries are plain function pointers, so these lists are global and SetUp has to empty
// them for each test.
std::vector<int> g_aiCommands;
void recordAICommand(int code) { g_aiCommands.push_back(code); }
std::vector<int> g_gameMessages;
// Keeps only the third argument, the message id.
int recordGameMessage(int, int, int id, int, int, int, int, int) {
  g_gameMessages.push_back(id);
  return 0;
}

// Thrown by the exit hook, so a command that would end the process returns control to the test
// instead.
struct ExitCalled {
  int code;
};

struct CommandFixture : ::testing::Test {
  testsupport::ScratchDir dir{"commands"};
  std::vector<float> turret, gun, camera;
  std::vector<std::vector<int>> views;
  bool mapOpen = false;

  void SetUp() override {
    g_aiCommands.clear();
    g_gameMessages.clear();
    vxSetAIEntry("_AICommand", reinterpret_cast<void*>(&recordAICommand));
    vxSetAIEntry("_SendGameMessage", reinterpret_cast<void*>(&recordGameMessage));
    commands = CommandState{};
    commandServices = CommandServices{};
    commandServices.turnTurret = [this](float a) { turret.push_back(a); };
    commandServices.turnGun = [this](float a) { gun.push_back(a); };
    commandServices.turnCamera = [this](float a) { camera.push_back(a); };
    // Callbacks left from an earlier test are removed before this fixture's own are installed.
    vxClearHostNeighbours();
    SceneNeighbours scene;
    scene.changeView = [this](int d, int v, int m) { views.push_back({d, v, m}); };
    vxInstallSceneNeighbours(scene);
    MapScreenNeighbours map;
    map.isOpen = [this] { return mapOpen; };
    vxInstallMapScreenNeighbours(map);
    std::memset(engineHost.input, 0, sizeof engineHost.input);
    std::memset(engineHost.previousInput, 0, sizeof engineHost.previousInput);
    std::memset(engineHost.pan, 0, sizeof engineHost.pan);
    engineHost.currentView = ViewTriple{0, 0, 1};
    engineHost.selfTest = false;
    // Half a frame step, so a recorded turn of 0.5 shows that the rate was scaled by the frame
    // factor.
    engineHost.frameFactor = 0.5f;
    engineScenario.scenarioStarted = 1;
    std::memset(plat::keyState(), 0, 256);
  }
  void TearDown() override {
    std::memset(plat::keyState(), 0, 256);
    vxSetAIEntry("_AICommand", nullptr);
    vxSetAIEntry("_SendGameMessage", nullptr);
    vxClearHostNeighbours();
    keyBindings.clear();
    engineScenario.scenarioStarted = 0;
    plat::setExitHook(nullptr);
  }
  // Writes both text files and loads them. The layout starts with a line count, followed by lines
  // of command, key and modifier.
  void layout(const std::string& text, const std::string& keyTable = "") {
    testsupport::writeFile(dir.file("layout.txt"), text);
    testsupport::writeFile(dir.file("keytable.txt"), keyTable);
    vxLoadKeyLayout(dir.file("layout.txt").c_str(), dir.file("keytable.txt").c_str());
  }
  // One frame with these keys held (virtual-key codes).
  void frame(std::initializer_list<int> keys) {
    std::memset(plat::keyState(), 0, 256);
    for (int k : keys) plat::keyState()[k] = 0x80;
    vxScanKeyboard();
    // The keys of this frame become the previous ones before the input is cleared. In the other
    // order the next frame would take a held key for a new press.
    std::memcpy(engineHost.previousInput, engineHost.input, sizeof engineHost.input);
    std::memset(engineHost.input, 0, sizeof engineHost.input);
    std::memset(engineHost.pan, 0, sizeof engineHost.pan);
  }
  int count(int code) const { return int(std::count(g_aiCommands.begin(), g_aiCommands.end(), code)); }
};

TEST_F(CommandFixture, KeyWordsGiveTheirCodes) {
  testsupport::EngineLogRecord log;
  struct Case {
    const char* word;
    // A quote gives the character's own code and a dollar sign two hex digits: $4A is 74. In $G1
    // the G counts as 0, which leaves 1, while the three digits of $4A5 are refused with a log
    // entry. Names ignore case, and a quote with nothing after it gives 0.
    int code;
  } cases[] = {{"'1", 49},        {"'a", 97},          {"$4A", 74},    {"$4a", 74},       {"$G1", 1},
               {"$4A5", 0},       {"VK_SPACE", 32},    {"vk_f24", 0x87}, {"VDI_JB9", 283},  {"VDI_MBLEFT", 256},
               {"VDI_JA4", 282},  {"VK_RMENU", 0xA5},  {"VK_NOPE", 0}, {"'", 0}};
  for (const Case& c : cases) EXPECT_EQ(vxKeyWordCode(c.word), c.code) << c.word;
  EXPECT_EQ(log.count("VK_NOPE", "Keylayout Error"), 1);
  EXPECT_EQ(log.count("$4A5", "Keylayout Error"), 1);
  EXPECT_EQ(kCommandNames.size(), 206u);
  // Counts the names whose value is not 0.
  EXPECT_EQ(std::count_if(kCommandNames.begin(), kCommandNames.end(), [](const NamedValue& n) { return n.value; }), 59);
  EXPECT_STREQ(kCommandNames[205].name, "UC_LIGHT_SCOPES");
  EXPECT_EQ(kInputNames.size(), 168u);
}

TEST_F(CommandFixture, LayoutCountIsBoundedAndUnknownNamesNeverRun) {
  testsupport::EngineLogRecord log;
  // The first line promises 99 bindings but four follow, so the number is only an upper limit. A
  // binding with an unknown command or modifier keeps its place with -1.
  layout("99\nUC_KANNON_SHOOT VK_SPACE FUNC_NO\nUC_NOSUCH VK_A FUNC_NO\nuc_stop VK_B FUNC_WHATEVER\nUC_STOP VK_C\n",
         "[VK_ESCAPE] \"Esc\"\n[VK_RETURN]\"\"\n[XK_A] \"no\"\n[VK_F1] \"F one\"\n[VK_F1] \"Help\"\n");
  ASSERT_EQ(keyBindings.size(), 3u);  // the fourth line is short
  EXPECT_EQ(keyBindings[1].command, -1);
  EXPECT_EQ(keyBindings[2].modifier, -1);
  EXPECT_EQ(log.count("UC_NOSUCH", "Keylayout Error"), 1);
  EXPECT_EQ(log.count("FUNC_WHATEVER", "Keylayout Error"), 1);
  EXPECT_EQ(keyDisplayNames[27], "Esc");
  EXPECT_EQ(keyDisplayNames[13], "");
  EXPECT_EQ(keyDisplayNames[0x70], "Help");  // a later line replaces the name
  commandServices.closeMap = [] {};
  // A runs into the unknown command and B into the unknown modifier; neither may send an order.
  frame({'A'});
  frame({'B'});
  EXPECT_TRUE(g_aiCommands.empty());
  int32_t command = 0, input = 0, modifier = 0;
  EXPECT_EQ(vxFindKeyBinding("uc_kannon_shoot", &command, &input, &modifier), 0);
  EXPECT_EQ(command, UC_KANNON_SHOOT);
  EXPECT_EQ(input, 32);
  // An unbound command returns 1 but still fills in its command number, so the result alone tells
  // whether there is a key.
  EXPECT_EQ(vxFindKeyBinding("UC_MAP", &command, &input, &modifier), 1);
  EXPECT_EQ(command, UC_MAP);

  // A negative count gives no bindings, and loading has also removed the three from before.
  layout("-5\nUC_STOP VK_A FUNC_NO\n");
  EXPECT_TRUE(keyBindings.empty());
  testsupport::EngineLogRecord missing;
  vxLoadKeyLayout(dir.file("none.txt").c_str(), dir.file("keytable.txt").c_str());
  EXPECT_EQ(missing.count("Layout not found!", "Error"), 1);
  // The second layout call wrote an empty key table, so the name "Esc" is gone as well.
  EXPECT_EQ(keyDisplayNames[27], "");
}

TEST_F(CommandFixture, ModifiersDecideWhichBindingsRun) {
  layout(
      "8\nUC_SELECTWM1 'Q FUNC_NO\nUC_SELECTWM2 'Q FUNC_IGNORE\nUC_SELECTWM3 'Q FUNC_CONTROL\n"
      "UC_SELECTWM4 'Q FUNC_SHIFT\nUC_SELECTWM5 'Q FUNC_MENU\nUC_FORMATION_LINE 'Q FUNC_MBRIGHT\n"
      "UC_FORMATION_ECHOLEFT 'Q FUNC_MBLEFT\nUC_FORMATION_COLUMN 'Q FUNC_MODE1\n");
  struct Case {
    std::vector<int> keys;
    bool rightButton, mode1;
    std::vector<int> orders;  // _AICommand codes in binding order
  } cases[] = {
      {{'Q'}, false, false, {5, 6}},
      {{'Q', 0x10}, false, false, {6, 8}},
      {{'Q', 0x11}, false, false, {6, 7}},
      {{'Q', 0x11, 0x12}, false, false, {6, 9}},
      {{'Q', 0x12}, false, false, {6, 9}},
      {{'Q'}, true, false, {5, 6, 1}},
      {{'Q'}, false, true, {4}},
      {{'Q'}, true, true, {1, 4}},
  };
  // Bindings on one key run in file order. FUNC_NO needs Shift, Control and Alt all up,
  // FUNC_IGNORE runs with any of them, and Alt wins over Control when both are down. The right
  // button adds its binding without blocking FUNC_NO. In mode 1 both FUNC_NO and FUNC_IGNORE are
  // off, but the mouse binding still runs.
  for (const Case& c : cases) {
    g_aiCommands.clear();
    commands.mode1 = c.mode1 ? 1 : 0;
    // Without this, Q would still count as held from the case before and nothing would be newly
    // pressed.
    std::memset(engineHost.previousInput, 0, sizeof engineHost.previousInput);
    // Index 257 is the right mouse button. It is set in the input directly because it does not
    // come from the key state.
    if (c.rightButton) engineHost.input[257] = 0x80;
    std::memset(plat::keyState(), 0, 256);
    for (int k : c.keys) plat::keyState()[k] = 0x80;
    vxScanKeyboard();
    std::memset(engineHost.input, 0, sizeof engineHost.input);
    EXPECT_EQ(g_aiCommands, c.orders) << c.keys.size() << " keys, right " << c.rightButton << ", mode1 " << c.mode1;
  }
}

TEST_F(CommandFixture, HeldKeysRepeatOnlyForRepeatingCommands) {
  layout("3\nUC_KANNON_SHOOT VK_SPACE FUNC_NO\nUC_TURM_LEFT VK_LEFT FUNC_NO\nUC_KEYMODE_1 VK_K FUNC_NO\n");
  // Both keys are held for three frames: the shot goes out on the first only, the turret turns on
  // each.
  for (int f = 0; f < 3; ++f) frame({0x20, 0x25});
  EXPECT_EQ(count(34), 1);
  EXPECT_EQ(turret.size(), 3u);
  EXPECT_FLOAT_EQ(turret[0], -0.5f);  // the turn rate times the frame factor
  // An empty frame lets the key go, so the next press counts as new.
  frame({});
  frame({0x20});
  EXPECT_EQ(count(34), 2);
  frame({0x20, 0x10});  // Shift held: FUNC_NO does not run
  frame({});
  // Here Space is a new press and still sends nothing, so it is Shift that stops it and not the
  // repeat rule.
  frame({0x20, 0x10});
  EXPECT_EQ(count(34), 2);
  // Mode 1 lasts for the next frame with a key down, then ends.
  frame({'K'});
  EXPECT_EQ(commands.mode1, 1);
  // Space is used up by mode 1: its FUNC_NO binding does not run and the mode ends. It has to be
  // released and pressed again before it fires.
  frame({0x20});
  EXPECT_EQ(count(34), 2);
  EXPECT_EQ(commands.mode1, 0);
  frame({});
  frame({0x20});
  EXPECT_EQ(count(34), 3);
}

TEST_F(CommandFixture, MapScreenLetsOnlyItsCommandsThrough) {
  mapOpen = true;
  layout("2\nUC_KANNON_SHOOT VK_SPACE FUNC_NO\nUC_A_TURM VDI_JA1 FUNC_IGNORE\n");
  commandServices.analogDeadZone = [] { return false; };
  frame({0x20});
  EXPECT_EQ(count(34), 0);
  vxExecuteCommand(UC_A_TURM, 279, 0);  // the first reading is the reference
  EXPECT_TRUE(turret.empty());
  // The map check also holds for a direct call, so blocking does not depend on the keyboard scan.
  vxExecuteCommand(UC_MG1_SHOOT, 0, 0);
  EXPECT_TRUE(g_aiCommands.empty());
}

TEST_F(CommandFixture, GunSlotAdjustmentsAreLoggedWithSlotAndState) {
  testlog::lines.clear();
  vxSetAIEntry("_SendLogMessage", reinterpret_cast<void*>(&testlog::record));
  std::vector<std::pair<int, int>> asked;
  // Answers 3 plus the step, so the new state in the log can be told from the slot: up gives 4,
  // down gives 2.
  commandServices.adjustGunSlot = [&](int slot, int step) {
    asked.push_back({slot, step});
    return 3 + step;
  };
  engineHost.currentView = ViewTriple{0, 8, 1};
  vxExecuteCommand(UC_ADJUST_UP, 0, 0);
  // The same view now adjusts slot 2 instead of slot 0.
  commands.mgScale = 1;
  vxExecuteCommand(UC_ADJUST_DOWN, 0, 0);
  engineHost.currentView = ViewTriple{0, 5, 1};
  vxExecuteCommand(UC_ADJUST_UP, 0, 0);  // no gun slot outside the sights
  vxSetAIEntry("_SendLogMessage", nullptr);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 1}, {2, -1}}));
  EXPECT_EQ(testlog::lines, (std::vector<std::string>{"15:Up: 0 4 ", "15:Down: 2 2 "}));
}

TEST_F(CommandFixture, TheDebugSwitchAndItsExportFlipOneFlag) {
  EXPECT_EQ(commands.debugText, 0);
  // The exported function and the command have to share one flag; with two, the command below
  // would not bring it back to 0.
  _vxFlipDebugInfo();
  EXPECT_EQ(commands.debugText, 1);
  vxExecuteCommand(UC_DEBUG_SWITCH, 0, 0);
  EXPECT_EQ(commands.debugText, 0);
}

TEST_F(CommandFixture, HeadLookStaysWithinAQuarterTurn) {
  engineHost.options.panValue = 100;  // one step a call
  struct Case {
    // The head position is a ring of 80 steps with 0 straight ahead, so a quarter turn is 20. Left
    // stops at 20 and right at 60. Between them it wraps: 0 two steps right is 78, and 78 three
    // steps left is 81 - 80 = 1.
    int start, command, steps, end;
  } cases[] = {{19, UC_PAN_L, 3, 20}, {61, UC_PAN_R, 3, 60}, {0, UC_PAN_R, 2, 78}, {78, UC_PAN_L, 3, 1}};
  for (const Case& c : cases) {
    commands.headLook = c.start;
    for (int s = 0; s < c.steps; ++s) {
      // The pan input is cleared before each call, as a new frame would do.
      std::memset(engineHost.pan, 0, sizeof engineHost.pan);
      vxExecuteCommand(c.command, 0, 0);
    }
    EXPECT_EQ(commands.headLook, c.end) << c.start;
    EXPECT_EQ(commands.headMoved, 1);
  }
}

TEST_F(CommandFixture, ActionsSendTheirOrders) {
  struct Case {
    int command;
    std::vector<int> orders;
  } cases[] = {
      {UC_FORMATION_COLUMN, {4}}, {UC_SELECTWM5, {9}},      {UC_IGNOREPLATOON, {21}}, {UC_SELECTWMG3, {27}},
      {UC_SELECTCONVOI, {9}},     {UC_WINGMENCONTINUE, {31}}, {UC_LOADER_LOADSMOKE, {41}}, {UC_GUNNER_MODE, {36}},
      {UC_FORMATION_INVWEDGE, {52}}, {UC_KANNON_DIRECT, {34}}, {UC_FORMATIONWIDTHM, {49}}, {0, {}}, {206, {}},
  };
  // The last two cases, 0 and 206, lie outside the named commands 1 to 205 and must send nothing.
  for (const Case& c : cases) {
    g_aiCommands.clear();
    vxExecuteCommand(c.command, 0, 0);
    EXPECT_EQ(g_aiCommands, c.orders) << c.command;
  }
  // Tank steps and speeds.
  vxExecuteCommand(UC_SPEED_UP, 0, 0);
  vxExecuteCommand(UC_SPEED_UP_SMALL, 0, 0);
  // Forward is negative: one full step of 0x10000 and one small step of 0x2000. Reverse then only
  // flips the sign of the sum.
  EXPECT_EQ(commands.speedDemand, -0x10000 - 0x2000);
  vxExecuteCommand(UC_DIR_RIGHT, 0, 0);
  EXPECT_EQ(commands.steering, 0x1000);
  vxExecuteCommand(UC_REVERSE, 0, 0);
  EXPECT_EQ(commands.speedDemand, 0x12000);
  vxExecuteCommand(UC_STOP, 0, 0);
  EXPECT_EQ(commands.speedDemand, 0);
  std::vector<uint32_t> sight;
  commandServices.setSightColour = [&sight](uint32_t colour) { sight.push_back(colour); };
  vxExecuteCommand(UC_LIGHT_SCOPES, 0, 0);
  vxExecuteCommand(UC_LIGHT_SCOPES, 0, 0);
  // Red is in the low byte of the colour, so 0x00FFFF is red plus green. The second call switches
  // back to 0.
  EXPECT_EQ(sight, (std::vector<uint32_t>{0x00FFFF, 0}));  // yellow, then black
  // Outside views need the hatch open.
  commandServices.hatchOpen = [] { return false; };
  // With the hatch closed the view stays as it is and the player gets message 832 instead.
  vxExecuteCommand(UC_PVIEW_EXTERN, 0, 0);
  EXPECT_TRUE(views.empty());
  EXPECT_EQ(g_gameMessages, (std::vector<int>{832}));
  commandServices.hatchOpen = [] { return true; };
  vxExecuteCommand(UC_VIEW_EXTRNRIGHTBACK, 0, 0);
  EXPECT_EQ(views, (std::vector<std::vector<int>>{{6, 5, 2}}));
}

TEST_F(CommandFixture, ExitsWriteTheMenuSystemKeys) {
  engineHost.menuIni = dir.file("BR_MENUSYSTEM.INI");
  int released = 0;
  commandServices.releaseRender = [&released] { ++released; };
  // The real exit never returns, so the hook must not either; throwing stops the command at the
  // same place.
  plat::setExitHook([](int code) { throw ExitCalled{code}; });
  struct Case {
    int command;
    bool selfTest;
    const char* leavesOk;
    const char* skip;
  } cases[] = {{UC_EXIT_GAME, true, "0", "KEEP"},
               {UC_EXIT_GAME, false, "1", "YES"},
               {UC_EXIT_TOTAL, false, "0", "KEEP"},
               {UC_REPLAY_GAME, false, "1", "NO"}};
  for (const Case& c : cases) {
    // Both keys get a marker before each exit. A value still reading KEEP shows that the command
    // did not write Skip at all, which is expected for the self-test and for the total exit.
    plat::iniWriteString("MenuSystem", "Skip", "KEEP", engineHost.menuIni.c_str());
    plat::iniWriteString("MenuSystem", "Leaves_Ok", "X", engineHost.menuIni.c_str());
    engineHost.selfTest = c.selfTest;
    // An exit only runs while this is 1, so it is armed again for every case.
    vxExitArmed = 1;
    EXPECT_THROW(vxExecuteCommand(c.command, 0, 0), ExitCalled);
    char value[16] = {};
    plat::iniGetString("MenuSystem", "Leaves_Ok", "", value, sizeof value, engineHost.menuIni.c_str());
    EXPECT_STREQ(value, c.leavesOk) << c.command << " " << c.selfTest;
    plat::iniGetString("MenuSystem", "Skip", "", value, sizeof value, engineHost.menuIni.c_str());
    EXPECT_STREQ(value, c.skip);
  }
  // Rendering has been released once for each of the four exits.
  EXPECT_EQ(released, 4);
  vxExitArmed = 0;  // a second exit path returns
  // Not armed, the command comes back normally; reaching the hook would throw and fail the test.
  vxExecuteCommand(UC_EXIT_TOTAL, 0, 0);
  vxExitArmed = 1;
  engineHost.menuIni.clear();
  engineHost.selfTest = false;
}

}  // namespace
