/*
 * Tests the path from mouse and keyboard input to orders, targets, the message window, menus and
 * the editor. The fixture installs small services and AI entry points that record what they
 * receive, plus a world of three live units: the player, a wingman and an enemy. Tests then call
 * functions such as vxMouseUpInput or vxKeyboardInput and check the globals they change. The menu
 * tests first load a key layout and then the menus, because the hints beside menu lines come from
 * the key bindings. Nearly everything touched is global, so SetUp resets it and TearDown restores
 * the unit and platoon tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ai/core/GlobalRecords.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/Commands.h"
#include "engine/host/EngineHost.h"
#include "engine/host/GameMessages.h"
#include "engine/host/HalSettings.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Menus.h"
#include "engine/host/MouseInput.h"
#include "platform/Platform.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"
#include "AILogRecorder.h"

namespace {

// The AI entry is stored as a bare function pointer, which cannot carry a capture, so the recorded
// orders live in a global that SetUp empties.
std::vector<int> g_orders;
void recordOrder(int code) { g_orders.push_back(code); }
int ignoreMessage(int, int, int, int, int, int, int, int) { return 0; }
const char* messageText(int id) {
  static std::string text;
  switch (id) {
    case 880: return "F";
    case 881: return "None";
    case 882: return "<text 882>";
    case 883: return "Shift-with-a-very-long-name";
    case 760: return "Mission over";
    case 762: return "Mission won";
    case 840: return "Gun";
    case 764: return "ok";
    case 767: return "lost";
    default: return nullptr;  // an unknown id gives an empty word
  }
}

// The services in SetUp tell actors apart by address alone; code reached with these pointers must
// not dereference them.
ScapeActor* const kActor = reinterpret_cast<ScapeActor*>(0x1000);
ScapeActor* const kWingmanActor = reinterpret_cast<ScapeActor*>(0x2000);

struct MouseFixture : ::testing::Test {
  testsupport::ScratchDir dir{"mouse_menus"};
  std::vector<TUnit> units = std::vector<TUnit>(64);
  std::vector<TPlatoon> platoons = std::vector<TPlatoon>(MAXPLATOON);
  TUnit* savedUnits = nullptr;
  TPlatoon* savedPlatoons = nullptr;
  // Counts calls of pickActor, so a test can prove that a click was dealt with before the scene
  // was searched.
  int picks = 0;
  ScapeActor* underPointer = nullptr;
  // Makes pickActor fill in the points while still returning no actor, which is how a click on
  // open ground looks.
  bool groundUnderPointer = false;

  void SetUp() override {
    g_orders.clear();
    vxSetAIEntry("_AICommand", reinterpret_cast<void*>(&recordOrder));
    vxSetAIEntry("_SendGameMessage", reinterpret_cast<void*>(&ignoreMessage));
    vxSetAIEntry("GetMsgString", reinterpret_cast<void*>(&messageText));
    savedUnits = _Unit, savedPlatoons = _Platoon;
    _Unit = units.data(), _Platoon = platoons.data();
    vxPlayerUnit = 0;
    units[0].State = 1, units[0].Platoon = 0, units[0].Nation = 0;
    // Shares platoon 0 and nation 0 with the player's unit 0, which makes it the wingman; unit 5
    // below differs in both and serves as the enemy.
    units[1].State = 1, units[1].Platoon = 0, units[1].Nation = 0, units[1].PlaceInPlatoon = 1;
    reinterpret_cast<uint8_t*>(&units[1])[140] = 1;  // in the player's platoon
    units[5].State = 1, units[5].Platoon = 3, units[5].Nation = 1;
    // These are raw byte offsets: byte 2 holds 2, and bytes 4 and 5 hold 0 and 1, matching the two
    // units placed in platoon 0. A change to the layout of TPlatoon would silently break this
    // setup.
    auto* p = reinterpret_cast<uint8_t*>(&platoons[0]);
    p[2] = 2, p[4] = 0, p[5] = 1;
    commands = CommandState{};
    commandServices = CommandServices{};
    mouseServices = MouseServices{};
    // With neither an actor nor ground under the pointer the three points stay as the caller left
    // them.
    mouseServices.pickActor = [this](int32_t, int32_t, int, PickPoint pts[3]) -> ScapeActor* {
      ++picks;
      if (groundUnderPointer || underPointer)
        for (int k = 0; k < 3; ++k) pts[k] = {100 + k, 200, 10};
      return underPointer;
    };
    // Maps the wingman to unit 1 and the enemy to unit 5; another actor belongs to no unit and
    // gives -1.
    mouseServices.unitOfActor = [](ScapeActor* a) { return a == kWingmanActor ? 1 : a == kActor ? 5 : -1; };
    mouseServices.actorPosition = [](ScapeActor*) { return PickPoint{1, 2, 3}; };
    vxClearHostNeighbours();
    messageAreas = MessageWindowAreas{};
    messageWindow = MessageWindowState{};
    targetState = TargetState{};
    menuSystem = MenuSystem{};
    engineHost.currentView = ViewTriple{0, 0, 1};
    engineHost.mouseTankSwitch = 0;
    // The box limits and the sight clicks at (320, 240), the middle of the screen, count on this
    // size.
    renderSize.width = 640, renderSize.height = 480;
  }
  void TearDown() override {
    for (const char* n : {"_AICommand", "_SendGameMessage", "GetMsgString"}) vxSetAIEntry(n, nullptr);
    // The tables point into vectors owned by the fixture, so the saved pointers must be back
    // before it is destroyed.
    _Unit = savedUnits, _Platoon = savedPlatoons;
    vxPlayerUnit = -1;
    keyBindings.clear();
  }
  // The key layout has to be loaded before the menus, since a menu line takes its hint from the
  // binding of its command.
  void loadMenus(const std::string& ini, const std::string& layout, const std::string& keyTable) {
    engineHost.gameIni = dir.file("BR_GAME.INI");
    testsupport::writeFile(engineHost.gameIni, ini);
    testsupport::writeFile(dir.file("layout.txt"), layout);
    testsupport::writeFile(dir.file("keytable.txt"), keyTable);
    vxLoadKeyLayout(dir.file("layout.txt").c_str(), dir.file("keytable.txt").c_str());
    vxLoadMenus();
  }
};

TEST_F(MouseFixture, SizeBarDragRunsOneCommandPer32Pixels) {
  messageAreas.shown = 1;
  messageAreas.sizeBar = {100, 200, 300, 210};  // middle 205
  struct Case {
    int32_t to;
    int32_t height;
  } cases[] = {{135, 46 + 3 * 32}, {195, 46}, {215, 46}, {222, 46}};  // 70 up: three steps; 10: none
  // The anchor is the middle of the bar, (200 + 210) / 2 = 205. Past a small slack the steps fit
  // distance / 32 + 1: 70 pixels give 70 / 32 + 1 = 3 steps, so 46 + 96 = 142. Downward drags
  // change nothing here because 46 is the lowest height.
  for (const Case& c : cases) {
    messageWindow.height = 46;
    vxMouseDownInput(150, 205, kButtonLeft);
    EXPECT_EQ(messageAreas.dragAnchor, 205);
    vxMouseMoveInput(150, c.to, kButtonLeft);
    EXPECT_EQ(messageWindow.height, c.height) << c.to;
    vxMouseUpInput(150, c.to, kButtonLeft);
    EXPECT_EQ(messageAreas.dragAnchor, kNoDrag);
  }
  messageWindow.height = 110;
  vxMouseDownInput(150, 205, kButtonLeft);
  vxMouseMoveInput(150, 222, kButtonLeft);  // 17 below: one step down
  EXPECT_EQ(messageWindow.height, 78);
  // No release is sent in between; a new press on the bar sets the anchor again. The second step
  // would give 78 - 64 = 14, but the height stops at 46.
  vxMouseDownInput(150, 205, kButtonLeft);
  vxMouseMoveInput(150, 241, kButtonLeft);  // 36 below: two steps, held at 46
  EXPECT_EQ(messageWindow.height, 46);
}

TEST_F(MouseFixture, LeftClickInTheSightFiresEvenOverAnActor) {
  underPointer = kActor;
  engineHost.currentView.view = 8;
  vxMouseUpInput(320, 240, kButtonLeft);
  EXPECT_EQ(g_orders, (std::vector<int>{34}));
  // In views 8 and 14 the shot is ordered without asking what lies under the pointer, so the actor
  // there neither becomes the target nor is looked up.
  EXPECT_EQ(picks, 0);
  engineHost.currentView.view = 14;
  vxMouseUpInput(320, 240, kButtonLeft);
  EXPECT_EQ(g_orders, (std::vector<int>{34, 43}));
  engineHost.currentView.view = 0;
  vxMouseUpInput(320, 240, kButtonLeft);  // a plain view picks the enemy as target
  EXPECT_EQ(targetState.actor, kActor);
  // The target is stored as the unit number with the top bit set; unitOfActor gives 5 for kActor,
  // hence 0x80000005.
  EXPECT_EQ(_mg.OrderTarget, int32_t(0x80000005u));
  vxMouseUpInput(320, 240, kButtonRight);
  EXPECT_EQ(targetState.actor, nullptr);
  // Right click drops the target, and a z of -1 marks the picked point as empty.
  EXPECT_EQ(targetState.pick[0].z, -1);
}


TEST_F(MouseFixture, ClickOnAnAreaSignPostsTheAreaName) {
  std::vector<TArea> areas(128);
  std::vector<TNode> nodes(4);
  nodes[0].X = 0, nodes[0].Y = 0, nodes[1].X = 10, nodes[1].Y = 10;  // the sign stands at (1, 2)
  // NodeA names the corner (10, 10) and NodeB the corner (0, 0), so the position (1, 2) reported
  // by actorPosition falls inside the area.
  areas[0].NodeA = 1, areas[0].NodeB = 0, areas[0].Flags = 8;
  std::snprintf(areas[0].Name, sizeof areas[0].Name, "Village");
  TArea* savedAreas = _Area;
  TNode* savedNodes = _Node;
  _Area = areas.data(), _Node = nodes.data();
  testlog::lines.clear();
  vxSetAIEntry("_SendLogMessage", reinterpret_cast<void*>(&testlog::record));
  const char* model = "AASIGNA";
  // The lambda holds model by reference, so assigning "HOUSE" later changes its answer without a
  // new service. That second click must add no log line, which the one-element list checks.
  mouseServices.actorModelName = [&model](ScapeActor*) { return model; };
  underPointer = kActor;
  vxMouseUpInput(320, 240, kButtonLeft);
  model = "HOUSE";
  vxMouseUpInput(320, 240, kButtonLeft);
  vxSetAIEntry("_SendLogMessage", nullptr);
  // The globals must let go of the local vectors before the test returns.
  _Area = savedAreas, _Node = savedNodes;
  EXPECT_EQ(testlog::lines, (std::vector<std::string>{"5: 'Village' "}));
}

TEST_F(MouseFixture, ClicksWithWingmenSelectedGiveOrders) {
  // Clicking a wingman selects it; clicking it again deselects it.
  underPointer = kWingmanActor;
  vxMouseUpInput(10, 10, kButtonLeft);
  EXPECT_EQ(vxIsWingmanSelected(1), 1);
  vxMouseUpInput(10, 10, kButtonLeft);
  EXPECT_EQ(vxIsWingmanSelected(1), 0);
  EXPECT_EQ(targetState.actor, nullptr);

  struct Case {
    int alt;
    ScapeActor* actor;
    std::vector<int> orders;
    int stillSelected;
  } cases[] = {
      {1, nullptr, {18}, 1},  // Alt and open ground: attack
      {0, nullptr, {29}, 0},  // open ground: move there, selection cleared
      {0, kActor, {18}, 1},   // an enemy unit: attack
  };
  // With Alt the wingman gets order 18 and stays selected, even over bare ground. Without it, bare
  // ground gives order 29 and drops both the selection and the picked point.
  for (const Case& c : cases) {
    g_orders.clear();
    vxSelectWingman(1);
    commands.alt = c.alt;
    underPointer = c.actor;
    groundUnderPointer = true;
    vxMouseUpInput(10, 10, kButtonLeft);
    EXPECT_EQ(g_orders, c.orders) << c.alt;
    EXPECT_EQ(vxIsWingmanSelected(1), c.stillSelected);
    if (!c.stillSelected) { EXPECT_EQ(targetState.pick[0].z, -1); }
  }
}

TEST_F(MouseFixture, MenusLoadWithHintsAndCutTexts) {
  loadMenus(
      "[MENUE0]\nENTRY0NAME=Exit\nENTRY0FUNC=UC_EXIT_GAME\nENTRY1NAME=-\nENTRY2NAME=Orders\nENTRY2SUBNO=2\n"
      "ENTRY3NAME=" + std::string(60, 'x') + "\nENTRY3FUNC=UC_SELECTWM1\nENTRY4NAME=Map\nENTRY4FUNC=UC_MAP\n"
      "ENTRY5NAME=Pause\nENTRY5FUNC=UC_PAUSED\nENTRY6NAME=Stop\nENTRY6FUNC=UC_STOP\nENTRY7NAME=Odd\nENTRY7FUNC=UC_GEAR_UP\n"
      "[MENUE2]\nENTRY0NAME=Column\nENTRY0FUNC=UC_FORMATION_COLUMN\n",
      "5\nUC_EXIT_GAME VK_ESCAPE FUNC_CONTROL\nUC_SELECTWM1 '1 FUNC_NO\nUC_PAUSED VK_P FUNC_SHIFT\n"
      "UC_STOP VK_S FUNC_IGNORE\nUC_GEAR_UP VK_G FUNC_MENU\n",
      "[VK_ESCAPE] \"Esc\"\n");
  // The first line of the layout text is the number of bindings, 5. UC_MAP is not among them, so
  // its line keeps its command but has an empty hint. The separator and the sub-menu line have no
  // command and hold -1.
  const Menu& m = menuSystem.menus[0];
  ASSERT_EQ(m.lineCount, 8);
  struct Line {
    const char* hint;
    int command;
  } lines[] = {{"<text 882>+Esc", UC_EXIT_GAME}, {"", -1}, {"", -1}, {"1", UC_SELECTWM1}, {"", UC_MAP},
               {"Shift-with-a-ve", UC_PAUSED}, {"A", UC_STOP}, {"+g", UC_GEAR_UP}};
  // The hint joins modifier word and key name with a plus sign, and is cut to 15 characters, so
  // the long Shift word leaves no room for its key. FUNC_MENU has no word here and leaves "+g".
  for (int n = 0; n < 8; ++n) {
    EXPECT_STREQ(m.lines[n].hint, lines[n].hint) << n;
    EXPECT_EQ(m.lines[n].command, lines[n].command) << n;
  }
  EXPECT_EQ(m.lines[1].separator, 2);
  EXPECT_EQ(m.lines[2].subMenu, 2);
  // Of the 60 characters given, 47 are kept.
  EXPECT_EQ(std::string(m.lines[3].text), std::string(47, 'x'));
  EXPECT_EQ(m.lines[7].top, 70);
  EXPECT_EQ(m.lines[7].bottom, 79);
  EXPECT_EQ(m.height, 8 * 10 + 8);
  EXPECT_EQ(m.lines[0].right, m.width);
  // The ini text has no section for menu 1, which leaves it without lines and with just the 8
  // extra pixels of height.
  EXPECT_EQ(menuSystem.menus[1].lineCount, 0);
  EXPECT_EQ(menuSystem.menus[1].height, 8);
}

TEST_F(MouseFixture, BoxesStayOnScreenAndStopAtThree) {
  menuSystem.menus[2].width = 100;
  menuSystem.menus[2].height = 50;
  vxSetMenuState(1);
  // 600 + 100 would end at 700, so the box moves left to 640 - 100 = 540.
  vxOpenMenuBox(2, 600, 100);
  EXPECT_EQ(menuSystem.boxes[0].x, 540);
  vxOpenMenuBox(2, 10, 430);  // 430 + 50 reaches the bottom
  EXPECT_EQ(menuSystem.boxes[1].y, 430);
  vxOpenMenuBox(2, 10, 431);
  EXPECT_EQ(menuSystem.boxes[2].y, 430);
  // Three boxes are already open, so this fourth request is ignored.
  vxOpenMenuBox(2, 10, 10);
  EXPECT_EQ(menuSystem.boxCount, 3);
  vxSetMenuState(0);
  EXPECT_EQ(menuSystem.boxCount, 0);
}

TEST_F(MouseFixture, MenuClicksRunCommandsOrCloseAndTargetNothing) {
  loadMenus("[MENUE0]\nENTRY0NAME=Column\nENTRY0FUNC=UC_FORMATION_COLUMN\nENTRY1NAME=-\nENTRY2NAME=More\nENTRY2SUBNO=1\n"
            "[MENUE1]\nENTRY0NAME=Line\nENTRY0FUNC=UC_FORMATION_LINE\n",
            "0\n", "");
  underPointer = kActor;
  // The menu opens at the pointer, so the box starts at (100, 100). Its lines begin 6 pixels
  // further down, which is why the tests click at 100 + 10 * line + 6.
  pointerX = 100, pointerY = 100;
  vxOpenGameMenu(0);
  ASSERT_EQ(vxGetMenuState(), 1);
  // Line 1 is a separator: nothing there highlights.
  vxMouseMoveInput(110, 100 + 10 + 6, 0);
  for (const MenuLine& l : menuSystem.menus[0].lines) EXPECT_EQ(l.highlight, 0);
  vxMouseMoveInput(110, 100 + 6, 0);
  EXPECT_EQ(menuSystem.menus[0].lines[0].highlight, 1);
  // A release on the sub-menu line opens menu 1 in the middle of the line.
  vxMouseUpInput(110, 100 + 20 + 6, kButtonLeft);
  ASSERT_EQ(menuSystem.boxCount, 2);
  EXPECT_EQ(menuSystem.boxes[1].menu, 1);
  EXPECT_EQ(menuSystem.boxes[1].y, (2 * 100 + 20 + 29 + 12) / 2);
  // A release outside the top box closes every box and reaches nothing else.
  vxMouseUpInput(5, 470, kButtonLeft);
  EXPECT_EQ(vxGetMenuState(), 0);
  EXPECT_EQ(picks, 0);
  EXPECT_EQ(targetState.actor, nullptr);
  // A command line runs its command and closes.
  pointerX = 100, pointerY = 100;
  vxOpenGameMenu(0);
  vxMouseUpInput(110, 100 + 6, kButtonLeft);
  EXPECT_EQ(g_orders, (std::vector<int>{4}));
  EXPECT_EQ(vxGetMenuState(), 0);
  // While the mission-end countdown stands at 1 nothing closes.
  menuSystem.missionEndCountdown = 1;
  pointerX = 100, pointerY = 100;
  vxOpenGameMenu(0);
  vxMouseUpInput(5, 470, kButtonLeft);
  EXPECT_EQ(vxGetMenuState(), 1);
  // The exit command is held back by the countdown just like the click outside; once the countdown
  // is 0 the same command closes the menu.
  vxExecuteCommand(UC_POPUP_EXIT, 0, 0);
  EXPECT_EQ(vxGetMenuState(), 1);
  menuSystem.missionEndCountdown = 0;
  vxExecuteCommand(UC_POPUP_EXIT, 0, 0);
  EXPECT_EQ(vxGetMenuState(), 0);
}

TEST_F(MouseFixture, MissionEndMenuIsFilledFromMessages) {
  engineHost.options.canSkip = 0;
  commandServices.gameMode = [] { return 2; };
  vxFillMenuLines();
  // Message 763 is unknown to messageText and returns null, which must end up as an empty line.
  // With canSkip set the same line takes message 762 instead.
  EXPECT_STREQ(menuSystem.menus[3].lines[2].text, "");  // 760 + 3 has no text
  EXPECT_STREQ(menuSystem.menus[3].lines[6].text, "Gun : ok");
  // The name before the colon has no message here, so it comes out empty while the separator and
  // the result remain.
  EXPECT_STREQ(menuSystem.menus[3].lines[5].text, " : ok");
  EXPECT_EQ(vxGetMenuState(), 1);
  vxSetMenuState(0);
  engineHost.options.canSkip = 1;
  vxFillMenuLines();
  EXPECT_STREQ(menuSystem.menus[3].lines[2].text, "Mission won");
  vxSetMenuState(0);
}

}  // namespace

namespace {

TEST_F(MouseFixture, DemoLayoutAndMenusBindEveryCommandTheyName) {
  // The recorder has to exist before the layout is loaded, or errors logged during the load would
  // be missed.
  testsupport::EngineLogRecord log;
  const std::string data = (testsupport::demoDataDir() / "target" / "DATA").string() + "/";
  vxLoadKeyLayout((data + "layout.txt").c_str(), (data + "keytable.txt").c_str());
  EXPECT_EQ(log.countText("Keylayout Error"), 0);
  EXPECT_GT(keyBindings.size(), 90u);
  for (const char* bound : {"UC_SAVE_SCREEN", "UC_EXIT_GAME", "UC_A_SPEED", "UC_A_DIR", "UC_A_TURM", "UC_A_KANNON",
                            "UC_POPUP", "UC_KANNON_SHOOT"}) {
    int32_t command = 0, input = 0, modifier = 0;
    // A return of 0 means that the binding was found.
    EXPECT_EQ(vxFindKeyBinding(bound, &command, &input, &modifier), 0) << bound;
  }
  EXPECT_EQ(keyDisplayNames[27], "Esc");
  engineHost.gameIni = data + "BR_GAME.INI";
  vxLoadMenus();
  EXPECT_EQ(log.countText("Keylayout Error"), 0);
  for (int m = 0; m < 4; ++m) {
    EXPECT_GT(menuSystem.menus[m].lineCount, 0) << m;
    // -1 is a valid value here, since separators and sub-menu lines carry no command.
    for (int n = 0; n < menuSystem.menus[m].lineCount; ++n) EXPECT_GE(menuSystem.menus[m].lines[n].command, -1);
  }
  EXPECT_EQ(menuSystem.menus[0].lines[0].subMenu, 1);
  EXPECT_STREQ(menuSystem.menus[0].lines[4].hint, "A");  // the word of FUNC_IGNORE here is "None"
}

}  // namespace

namespace {

TEST_F(MouseFixture, EditorKeysMoveTheEditObjectsParts) {
  std::vector<std::vector<int>> turns;
  int hatch = 0;
  mouseServices.editObjectLoaded = [] { return true; };
  mouseServices.turnEditPart = [&turns](int part, int angle, int32_t delta) { turns.push_back({part, angle, delta}); };
  mouseServices.toggleEditHatch = [&hatch] { ++hatch; };
  // With no scenario running the keys act on the edit object; this flag is what switches between
  // the two uses.
  engineScenario.scenarioStarted = 0;
  struct Case {
    int key;
    std::vector<int> turn;
  } cases[] = {{0x25, {4, 2, -4096}}, {0x27, {4, 2, 4096}}, {0x67, {5, 0, 512}}, {0x61, {5, 0, -512}}};
  // The keys are the left and right arrows and numpad 7 and 1. A pair of opposite keys turns the
  // same part about the same angle with opposite sign.
  for (const Case& c : cases) {
    turns.clear();
    // The key state is cleared in every round, so a key from the previous case cannot add a second
    // turn.
    std::memset(plat::keyState(), 0, 256);
    plat::keyState()[c.key] = 0x80;
    vxKeyboardInput(c.key);
    EXPECT_EQ(turns, (std::vector<std::vector<int>>{c.turn})) << c.key;
    EXPECT_TRUE(engineHost.input[c.key] & 0x80);
  }
  std::memset(plat::keyState(), 0, 256);
  plat::keyState()['H'] = 0x80;
  vxKeyboardInput('H');
  vxKeyboardInput('H');
  EXPECT_EQ(hatch, 2);  // open, then closed again
  // In a game the keys only feed the input array.
  engineScenario.scenarioStarted = 1;
  vxKeyboardInput('H');
  EXPECT_EQ(hatch, 2);
  // The fixture does not reset this flag, so it goes back to 0 here.
  engineScenario.scenarioStarted = 0;
  // While a chat line is typed the key goes to the chat entry alone.
  int chat = 0;
  mouseServices.chatKey = [&chat](int) { ++chat; };
  commands.chatTyping = 1;
  // The earlier calls left the bit for H set, so it must be cleared before the check that chat
  // keeps the key out of the array.
  std::memset(engineHost.input, 0, sizeof engineHost.input);
  vxKeyboardInput('H');
  EXPECT_EQ(chat, 1);
  EXPECT_FALSE(engineHost.input['H'] & 0x80);
  // The key state belongs to the platform layer and outlives the test, so no key may stay down.
  std::memset(plat::keyState(), 0, 256);
}

}  // namespace
