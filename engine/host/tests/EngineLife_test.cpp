/*
 * Runs the engine's start, its frames and its release on a scratch copy of the demo install, with
 * process exits arriving as exceptions the tests can catch. The fixtures build on each other: the
 * first lays out the files and puts recording callbacks in place of the scene, the next adds a
 * drawing surface, and the last removes the recorders so that the scene's own code runs. Engine,
 * AI and render state is global and shared by all the tests, so set-up puts host state and render
 * size back to their defaults and tear-down releases whatever a start brought up. A test changes
 * files or INI keys first, then starts, then draws frames, since the start is what reads them.
 */
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "HostTestEnv.h"
#include "ai/SarvathAI.h"
#include "ai/world/BlockMaps.h"
#include "ai/core/InstallPaths.h"
#include "devtools/demodata/EngineDataWriter.h"
#include "devtools/demodata/ModelWriter.h"
#include "devtools/demodata/ScapeWriter.h"
#include "devtools/demodata/TextureLibWriter.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/vxcore.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HalSettings.h"
#include "engine/host/HostNeighbours.h"
#include "engine/pipeline/vxpipeline.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/vxscape.h"
#include "engine/scape/Sky.h"
#include "engine/scape/UnitActors.h"
#include "platform/window/Window.h"

namespace fs = std::filesystem;

namespace {

// The neighbours the start and the frame call, recording each call by name.
struct Recorder {
  // A view change is recorded with its three numbers and a unit actor with its kind, so a search
  // has to give the whole text, such as "changeView 0 0 1".
  std::vector<std::string> calls;
  int models = 0;
  int tokens[64] = {};
  int count(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls) n += c == name;
    return n;
  }
  void install() {
    // The callbacks hold a pointer to this recorder, so it must outlive their installation; the
    // fixture clears them in its tear-down while the recorder still exists.
    SceneNeighbours s;
    // Each load hands out the next number, from 0, as the model's handle.
    s.loadUnitModel = [this](const char*, const char*, const char*) { return models++; };
    s.createUnitActor = [this](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int, int kind, int unit) -> void* {
      calls.push_back("createUnitActor " + std::to_string(kind));
      // The address of a token serves as a distinct, non-null actor for each unit. The unit number
      // indexes the array directly and so has to stay below 64.
      return &tokens[unit];
    };
    s.updateEmitters = [this] { calls.push_back("updateEmitters"); };
    s.updateWeather = [this] { calls.push_back("updateWeather"); };
    s.changeView = [this](int d, int v, int m) {
      calls.push_back("changeView " + std::to_string(d) + " " + std::to_string(v) + " " + std::to_string(m));
    };
    vxInstallSceneNeighbours(s);
  }
};

class EngineStart : public ScratchInstall {
 protected:
  Recorder rec;
  void SetUp() override {
    ScratchInstall::SetUp();
    // The files are copied because the tests remove and rewrite some of them, which must not touch
    // the shared demo data.
    fs::copy(testsupport::demoDataDir() / "target", dir.path() / "game", fs::copy_options::recursive);
    fs::copy(testsupport::demoDataDir() / "source" / "UnitData", dir.path() / "game" / "UnitData",
             fs::copy_options::recursive);
    // The tests make their own game and menu INI files.
    fs::remove(dir.path() / "game" / "DATA" / "BR_GAME.INI");
    fs::remove(dir.path() / "game" / "DATA" / "BR_MENUSYSTEM.INI");
    ASSERT_TRUE(writeEngineData(dir.file("game")));
    fs::create_directories(dir.path() / "game" / "SCENARIO" / "SCAPES");
    ASSERT_TRUE(writeScapeFiles(dir.file("game/SCENARIO/SCAPES"), "Demo", makeDemoScape()));
    fs::create_directories(dir.path() / "game" / "TEXTURE");
    ASSERT_TRUE(makeDemoTextureLib().write(dir.file("game/TEXTURE/Normandy1.tlb")));
    rec.install();
    FreeDataDirs();  // the AI library's own folder tables: built afresh for this install
    // Both are globals that an earlier test's start has filled. Without fresh values its options,
    // hold count or picture size would carry over into this one.
    renderSize = RenderSize{};
    engineHost = EngineHostState{};
  }
  void TearDown() override {
    // A start that ended part way may have set only one of the two marks, so either is enough to
    // call for a release. It comes before the neighbours are cleared and the folder goes.
    if (engineHost.engineUp || engineScenario.scenarioStarted) _vxReleaseRender();
    vxClearHostNeighbours();
    ScratchInstall::TearDown();
  }
  // A start that must succeed: an exit on the way fails the test with its code and log.
  bool start(const char* scenario, const char* line) {
    // The recorder lives only for the length of the start, and its lines are added to the failure
    // text if the start exits.
    LogRecorder log;
    try {
      return _vxScapeStart(nullptr, scenario, line) != nullptr;
    } catch (const ProcessExit& e) {
      std::string lines;
      for (const auto& l : log.lines) lines += l.first + ": " + l.second + "\n";
      ADD_FAILURE() << "exit " << e.code << "\n" << lines;
      return false;
    }
  }
  std::string menuIni() const { return (dir.path() / "game" / "DATA" / "BR_MENUSYSTEM.INI").string(); }
  std::string gameIni() const { return (dir.path() / "game" / "DATA" / "BR_GAME.INI").string(); }
};

TEST_F(EngineStart, NoTheatreWordReturnsZeroAndReadsNoFile) {
  // The four lines fail in different ways: wrong case, no theatre word at all, the theatre word as
  // the first word of the line, and a letter too many at its end.
  for (const char* line : {"bridge -normandy", "bridge", "-Normandy x", "bridge -NormandyX"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(_vxScapeStart(nullptr, "bridge", line), nullptr);
    // The set-up removed this file, so it would exist again only if the start had got as far as
    // writing its defaults.
    EXPECT_FALSE(fs::exists(gameIni()));
    EXPECT_FALSE(engineHost.engineUp);
  }
}

TEST_F(EngineStart, DemoStartLoadsTheTheatreLibraryStartsTheAIAndReleasesEveryBank) {
  const int64_t banksBefore = vxBankTotal();
  // Italy stands first on the line, yet Normandy must win: the order of the engine's own tests
  // decides, not the order of the words.
  ASSERT_TRUE(start("Demo", "Demo -Italy -Normandy -german -VariationA"));
  EXPECT_NE(engineHost.textureBase.find("Normandy"), std::string::npos) << "Normandy is tested first";
  EXPECT_GT(textureLibs[0].count, 0) << "Normandy1.tlb loaded";
  EXPECT_GT(texturePartTable.count, 0);
  EXPECT_EQ(engineScenario.scenarioStarted, 1);
  EXPECT_EQ(_mg.SightRange, 160);
  EXPECT_GT(rec.count("createUnitActor 2") + rec.count("createUnitActor 3") + rec.count("createUnitActor 1"), 0);
  EXPECT_EQ(viewRadiusX, 36) << "landscape detail 1 at sight zoom 0";
  EXPECT_NE(scapeMap, nullptr);
  EXPECT_EQ(renderSize.width, 640);
  EXPECT_EQ(globalMaterialTable[3].first, 8) << "MTYPE.DAT read";
  EXPECT_EQ(globalMaterialTable[3].second, 20);
  EXPECT_EQ(std::string(renderProfiler.names[10]), "     TransformActor");
  EXPECT_EQ(engineHost.worldLight.x, 0xF333);
  _vxReleaseRender();
  EXPECT_EQ(engineScenario.scenarioStarted, 0);
  // Memory is counted per bank, so a leak is reported with the name of the bank that still holds
  // bytes.
  for (int bank = 0; bank < kMemoryBankCount; ++bank) EXPECT_EQ(vxBankBytes(bank), 0) << vxBankName(bank);
  (void)banksBefore;
}

TEST_F(EngineStart, GameIniKeysWithSentinelsAreWrittenBackOnce) {
  // The stored "1" does not count as a setting and is replaced by 10000, whereas the 7 for SKYXY
  // is a real choice and must survive. The other keys are not set here and receive their defaults.
  ASSERT_TRUE(plat::iniWriteString("ARTILLERY", "DELAY", "1", gameIni().c_str()));
  ASSERT_TRUE(plat::iniWriteString("OPTION", "SKYXY", "7", gameIni().c_str()));
  ASSERT_TRUE(start("Demo", "Demo -Normandy -german -VariationA"));
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  for (const Case c : {Case{"ARTILLERY", "DELAY", "10000"}, Case{"OPTION", "CRATER", "0"},
                       Case{"OPTION", "AIMSCALE1", "65536"}, Case{"OPTION", "AIMSCALE2", "65536"},
                       Case{"OPTION", "MOTIONSCALE", "65536"}, Case{"OPTION", "SKYXY", "7"},
                       Case{"OPTION", "SKYZ1", "0"}, Case{"OPTION", "SKYZ2", "2000"},
                       Case{"OPTION", "MOUSEVIEWMODE", "0"}}) {
    char value[32];
    plat::iniGetString(c.section, c.key, "", value, sizeof value, gameIni().c_str());
    EXPECT_STREQ(value, c.value) << c.key;
  }
  EXPECT_EQ(engineHost.options.artilleryDelay, 10000);
  EXPECT_EQ(engineHost.options.skyXY, 7);
  _vxReleaseRender();
  const std::string before = testsupport::readFile(gameIni());
  // With the host state cleared, the second start has to take its options from the file, which by
  // now holds a value for every key and so needs no writing.
  engineHost = EngineHostState{};
  ASSERT_TRUE(start("Demo", "Demo -Normandy -german -VariationA"));
  EXPECT_EQ(testsupport::readFile(gameIni()), before) << "a second start writes nothing";
}

TEST_F(EngineStart, LandscapeNameFallsBackWithoutSideSuffix) {
  struct Case {
    const char* scenario;
    const char* file;
    bool logged;
  };
  // With a side suffix the fallback is silent; a name without one that has no file of its own
  // gives the same result but is logged.
  for (const Case c : {Case{"Bridge-GER", "bridge.dat", false}, Case{"Bridge-us", "bridge.dat", false},
                       Case{"Bridge", "bridge.dat", true}}) {
    SCOPED_TRACE(c.scenario);
    LogRecorder log;
    EXPECT_EQ(vxScenarioDataFile(c.scenario), c.file);
    EXPECT_EQ(log.has("No Scenario", "Error"), c.logged);
  }
  ASSERT_TRUE(testsupport::writeFile(under("SCENARIO/SCAPES/Bridge-GER.dat"), "x"));
  EXPECT_EQ(vxScenarioDataFile("Bridge-GER"), "Bridge-GER.dat") << "found in the landscape folder: no fallback";
}

TEST_F(EngineStart, AMissingLandscapeEndsTheStartBeforeTheAIWithANonZeroCode) {
  fs::remove(dir.path() / "game" / "SCENARIO" / "SCAPES" / "demo.dat");
  LogRecorder log;
  // The exit arrives as an exception, so reaching the line after the call means that the start
  // went on without its landscape.
  try {
    _vxScapeStart(nullptr, "Demo", "Demo -Normandy -german -VariationA");
    ADD_FAILURE() << "no exit";
  } catch (const ProcessExit& e) {
    EXPECT_NE(e.code, 0);
  }
  EXPECT_TRUE(log.hasTag("No Scenario"));
  // The two signs are tested together: a sight range of 160 alone is not taken as a running AI,
  // only one that comes with an actor table.
  EXPECT_EQ(_mg.SightRange == 160 && bridge.actorTable != nullptr, false) << "the AI was not started";
}

TEST_F(EngineStart, QuitTwiceWritesLeavesOkAndExitsOnce) {
  ASSERT_TRUE(start("Demo", "Demo -Normandy -german -VariationA"));
  int exits = 0;
  try {
    _vxQuitGame(0);
  } catch (const ProcessExit& e) {
    ++exits;
    EXPECT_EQ(e.code, 0);
  }
  // This call stands outside the try block on purpose: a second exit would throw here and fail the
  // test.
  _vxQuitGame(0x80000010);  // disarmed: releases again and returns
  EXPECT_EQ(exits, 1);
  char value[8];
  plat::iniGetString("MenuSystem", "Leaves_Ok", "", value, sizeof value, menuIni().c_str());
  EXPECT_STREQ(value, "1");
  EXPECT_FALSE(engineHost.engineUp);
}

TEST_F(EngineStart, RealismCopyComesFromTheAIAndSwitchFortySixDecidesTheFirstView) {
  ASSERT_TRUE(start("Demo", "Demo -Normandy -german -VariationA"));
  // The host keeps its own 64-byte copy of the AI's switches, and the two must agree once the
  // start is over.
  EXPECT_EQ(std::memcmp(engineScenario.realismSettings, _mg.RealismSwitch, 64), 0);
  EXPECT_EQ(rec.count("changeView 0 0 1"), engineScenario.realismSettings[46] ? 1 : 0);
  // The expected view follows the copied switch, so the test holds whichever way the demo sets it:
  // view 0 0 1 with one recorded change, or the default view with none.
  const ViewTriple expected = engineScenario.realismSettings[46] ? ViewTriple{0, 0, 1} : ViewTriple{};
  EXPECT_TRUE(engineHost.currentView == expected);
}

TEST_F(EngineStart, LongCommandLinesAreCutAndTerminatedInTheAIsFields) {
  // The line is 35 + 300 = 335 characters long, more than either field can take; 63 and 255
  // characters remain, each with its terminator.
  const std::string line = "Demo -Normandy -german -VariationA " + std::string(300, 'x');
  engineHost.commandLine = line;
  // The copies are made before the AI starts; the scenario loader later puts its own texts there.
  struct Probe {
    static void check(const std::string& l) {
      EXPECT_EQ(std::string(_mg.ScenarioName), l.substr(0, 63));
      EXPECT_EQ(std::string(_mg.BriefMapFile), l.substr(0, 255));
    }
  };
  // The filler leaves no zero byte in the field, so a copy that forgot its terminator would read
  // on into the q's and fail the comparison.
  std::memset(_mg.ScenarioName, 'q', sizeof _mg.ScenarioName);
  try {
    vxStartAI("NoSuchScenario", 0);  // the AI ends the start: the fields are already written
  } catch (const ProcessExit&) {
  }
  Probe::check(line);
}

TEST_F(EngineStart, AnAllocationRefusedOnTheStartEndsItCleanly) {
  // Refusing the first, the second and the fourth allocation stops the start at different depths,
  // and each time it must end with a code and a log line.
  for (int allowed : {0, 1, 3}) {
    SCOPED_TRACE(allowed);
    // An exit disarms itself, so it is armed again for each round; otherwise the later rounds
    // would not throw.
    vxExitArmed = 1;
    LogRecorder log;
    vxFailAllocAfter(allowed);
    int code = 0;
    try {
      _vxScapeStart(nullptr, "Demo", "Demo -Normandy -german -VariationA");
    } catch (const ProcessExit& e) {
      code = e.code;
    }
    // The limit is lifted before anything else runs, so the release and the next round start with
    // normal allocation.
    vxFailAllocAfter(-1);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(log.hasTag("Error vxAlloc"));
    // The release has to cope with a start that was only partly made, and the fresh host state
    // keeps its remains out of the next round.
    _vxReleaseRender();
    engineHost = EngineHostState{};
  }
}

// ---------------------------------------------------------------- the frame

class EngineFrame : public EngineStart {
 protected:
  plat::DeviceContext* dc = nullptr;
  void SetUp() override {
    EngineStart::SetUp();
    dc = plat::createMemoryDC(640, 480);
  }
  void TearDown() override {
    plat::deleteMemoryDC(dc);
    EngineStart::TearDown();
  }
  // Reads the pixel at column 100, row 100. The index assumes the 640-pixel width the surface was
  // created with, so both sizes have to change together.
  uint32_t pixel() {
    int w, h;
    return plat::contextPixels(dc, &w, &h)[100 * 640 + 100];
  }
};

TEST(FrameFactor, StepsOutsideZeroTo512GiveHalfASecond) {
  struct Case {
    int32_t step;
    float factor;
  };
  // Steps from 1 to 511 are divided by 1024, so 256 gives 0.25. Zero, negative steps and those
  // from 512 up give a fixed 0.5, which stops a stalled or backward clock from producing a zero,
  // negative or huge step.
  for (const Case c : {Case{256, 0.25f}, Case{0, 0.5f}, Case{512, 0.5f}, Case{511, 511 / 1024.0f},
                       Case{1, 1 / 1024.0f}, Case{-5, 0.5f}})
    EXPECT_FLOAT_EQ(vxFrameFactorOf(c.step), c.factor) << c.step;
}

TEST_F(EngineFrame, TheFirstFourFramesAreHeldTheFifthIsPresented) {
  ASSERT_TRUE(start("Demo", "Demo -Normandy -german -VariationA"));
  // The background colour has red in its low byte, while the surface has it in the third; the
  // check below therefore looks at 0xF80000, and only at the top five bits.
  engineHost.backgroundColour = 0x0000FF;  // red
  for (int frame = 1; frame <= 4; ++frame) {
    _vxDisplayRender(dc);
    EXPECT_EQ(pixel(), 0u) << "frame " << frame;
  }
  _vxDisplayRender(dc);
  EXPECT_EQ(pixel() & 0xF80000, 0xF80000u) << "frame 5 shows the picture";
}

TEST_F(EngineFrame, PausedSinglePlayStopsTheSimulationButPresents) {
  ASSERT_TRUE(start("Demo", "Demo -Normandy -german -VariationA"));
  // Without this the first frames would be held back and the surface would stay black, whether
  // paused or not.
  engineHost.holdCount = 0;
  engineHost.paused = 1;
  engineHost.backgroundColour = 0x00FF00;
  const int32_t missionTime = _Timing[TIM_MISSION_TIME];
  // Calls made during the start are dropped, so that the counts below belong to the frames alone.
  rec.calls.clear();
  _vxDisplayRender(dc);
  _vxDisplayRender(dc);
  EXPECT_EQ(rec.count("updateEmitters"), 0);
  EXPECT_EQ(rec.count("updateWeather"), 2) << "weather goes on while paused";
  EXPECT_EQ(_Timing[TIM_MISSION_TIME], missionTime) << "no AI tick";
  EXPECT_EQ(pixel() & 0x00F800, 0x00F800u);
  // One frame after the pause shows that the emitters had merely been stopped: the same set-up now
  // calls them once.
  engineHost.paused = 0;
  _vxDisplayRender(dc);
  EXPECT_EQ(rec.count("updateEmitters"), 1);
}

TEST_F(EngineFrame, SelfTestDestroysTheWindowAtFrame601) {
  ASSERT_TRUE(plat::windowSystemStart());
  int destroyed = 0;
  plat::Window* window = plat::createWindow("Brannoch", 64, 48, false, [&](plat::Window*, uint32_t m, uintptr_t, intptr_t) {
    if (m == plat::WM_DESTROY) ++destroyed;
  });
  ASSERT_NE(window, nullptr);
  // The window is made known before the start, so the self test has something to destroy.
  _vxScapeWindowInfo(nullptr, window);
  ASSERT_TRUE(start("Demo", "Demo -Normandy -german -VariationA -Self"));
  // Exactly 600 frames pass with the window alive and no leave mark in the menu INI; both change
  // within the next frame.
  for (int frame = 1; frame <= 600; ++frame) _vxDisplayRender(dc);
  EXPECT_EQ(destroyed, 0);
  char value[8];
  plat::iniGetString("MenuSystem", "Leaves_Ok", "", value, sizeof value, menuIni().c_str());
  EXPECT_STREQ(value, "");
  _vxDisplayRender(dc);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(plat::windowExists(window));
  plat::iniGetString("MenuSystem", "Leaves_Ok", "", value, sizeof value, menuIni().c_str());
  EXPECT_STREQ(value, "1");
}

}  // namespace

namespace {

// The started demo through the host's own scene life: unit actors, camera and sky.
class EngineScene : public EngineFrame {
 protected:
  void SetUp() override {
    EngineFrame::SetUp();
    // The base set-up has just installed the recorders, so this has to come after it.
    vxClearHostNeighbours();  // no recorders: the scene's own entries
    const fs::path models = dir.path() / "game" / "NORMANDY_OBJ";
    fs::create_directories(models);
    // Every file name gets the same demo tank, and the infantry names below one demo soldier: the
    // test needs models that load, not the right shapes.
    for (const char* name : {"tiger3.vxf", "m4.vxf", "pz4h.vxf", "m4a1.vxf"})
      ASSERT_TRUE(makeDemoTank().write((models / name).string()));
    for (const char* name : {"infantryG.vxf", "gren.vxf", "rifle.vxf"})
      ASSERT_TRUE(makeDemoInfantry().write((models / name).string()));
  }
  int differing(uint32_t background) {
    int w, h, n = 0;
    const std::vector<uint32_t>& p = plat::contextPixels(dc, &w, &h);
    // The low three bits of each channel are ignored, so a background that lost them on its way to
    // the surface still counts as background.
    for (int k = 0; k < w * h; ++k) n += (p[k] & 0xF8F8F8) != (background & 0xF8F8F8);
    return n;
  }
};

TEST_F(EngineScene, TheStartedDemoShowsTheLandscapeAndItsUnits) {
  ASSERT_TRUE(plat::iniWriteString("OPTION", "SKY0NAME", "sky0.bmp", gameIni().c_str()));
  ASSERT_TRUE(start("Demo", "Demo -Normandy -german -VariationA"));
  EXPECT_EQ(skyDome.textureLoaded, 0x10000) << "the default sky of the game INI";
  EXPECT_GT(movingObjectCount, 0) << "the unit sync made unit actors";
  // Lets the very first frame reach the surface, so a single draw is enough for the pixel counts.
  engineHost.holdCount = 0;
  // Red and blue are equal in this colour, so it reads the same in either byte order and can be
  // compared with the surface directly.
  engineHost.backgroundColour = 0x00FF00FF;
  _vxDisplayRender(dc);
  const int shown = differing(0xFF00FF);
  // A quarter of the picture, 76800 pixels, must differ from the background.
  EXPECT_GT(shown, 640 * 480 / 4) << "landscape pixels";
  // The camera stands above the ground: the lower half of the frame is terrain.
  int w, h, ground = 0;
  const std::vector<uint32_t>& p = plat::contextPixels(dc, &w, &h);
  // The rows from 240 to 471 are counted, leaving out the bottom eight. That is 232 * 640 = 148480
  // pixels, of which more than nine tenths, 133632, must be covered.
  for (int y = h / 2; y < h - 8; ++y)
    for (int x = 0; x < w; ++x) ground += (p[size_t(y) * w + x] & 0xF8F8F8) != 0xF800F8;
  EXPECT_GT(ground, (h / 2 - 8) * w * 9 / 10);
}

}  // namespace

namespace {

// A block the landscape copies (craters, object damage and shadows do) is
// summarised in the AI's block table like the block it was copied from.
TEST_F(EngineScene, ACopiedBlockReachesTheAIsBlockTable) {
  ASSERT_TRUE(start("Demo", "Demo -Normandy -german -VariationA"));
  ASSERT_NE(_BlockTabAIData, nullptr);
  const BLOCKTABAIDATA zero{};
  int source = -1;
  // Looks for the first entry that is not all zero. With an empty one, the comparison at the end
  // would pass even if nothing had been copied.
  for (int b = 0; b < _mg.BlockCount && source < 0; ++b)
    if (std::memcmp(&_BlockTabAIData[b], &zero, sizeof zero) != 0) source = b;
  ASSERT_GE(source, 0) << "no summarised block in the demo";
  const int loaded = _mg.BlockCount;
  const int32_t copy = vxCopyBlockEntry(source);
  // The copy has to land behind the loaded blocks, not on top of one of them, and the AI's count
  // must then have grown past it.
  ASSERT_GE(copy, loaded);
  EXPECT_GT(_mg.BlockCount, copy) << "the AI reads blocks up to its count";
  EXPECT_EQ(std::memcmp(&_BlockTabAIData[copy], &_BlockTabAIData[source], sizeof zero), 0);
}

}  // namespace
