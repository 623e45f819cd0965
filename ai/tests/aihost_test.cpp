// A host in the engine's place: it loads SarvathAI.so by name, fills the
// fields of _mg the engine fills, and drives InitAI, MainLoopAI and ShutDownAI.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "ai/SarvathAI.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

// A private install: the demo data copied into target and source roots that
// the registry file names.
struct Install {
  testsupport::ScratchDir scratch{"ai_host"};
  fs::path root = scratch.path();
  Install() {
    fs::copy(testsupport::demoDataDir() / "target", root / "target", fs::copy_options::recursive);
    fs::copy(testsupport::demoDataDir() / "source", root / "source", fs::copy_options::recursive);
    setenv("BRANNOCH_REGISTRY", (root / "reg.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Target", (root / "target").c_str());
    plat::registryWrite(plat::kInstallKey, "Source", (root / "source").c_str());
  }
  ~Install() { unsetenv("BRANNOCH_REGISTRY"); }
  fs::path settings() const { return root / "target" / "DATA" / "AISettings.INI"; }
  std::string log() const { return readFile(root / "target" / "DATA" / "OstrelLog.txt"); }
};

// The AI library and the fixture engine, bound by name.
struct AILibrary {
  void* engine = nullptr;
  void* ai = nullptr;
  void* debug = nullptr;
  template <class T>
  T sym(void* lib, const char* name) {
    void* p = dlsym(lib, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<T>(p);
  }
  AILibrary() {
    engine = dlopen((plat::programDir() + "vxscen.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ai = plat::moduleLoad("SarvathAI.dll");
    debug = dlopen((plat::programDir() + "trialai.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ~AILibrary() {
    for (void* h : {ai, engine, debug}) plat::moduleFree(h);
  }
};

// What the engine writes into _mg before InitAI.
void shareMapAndCommandLine(MYGLOBS& mg, const char* commandLine) {
  mg.MapWidth = mg.MapWidthCopy = 256;
  mg.MapHeight = mg.MapHeightCopy = 256;
  mg.BlockCount = 64 * 64;
  std::snprintf(mg.ScenarioName, sizeof mg.ScenarioName, "%.63s", commandLine);
  std::snprintf(mg.BriefMapFile, sizeof mg.BriefMapFile, "%s", commandLine);
}

TEST(AIHost, StartTicksAndShutDown) {
  Install install;
  AILibrary lib;
  ASSERT_NE(lib.engine, nullptr) << dlerror();
  ASSERT_NE(lib.ai, nullptr) << dlerror();
  ASSERT_NE(lib.debug, nullptr) << dlerror();
  auto initTracer = lib.sym<void (*)(const char*)>(lib.ai, "InitAllocTracer");
  auto shutTracer = lib.sym<int (*)()>(lib.ai, "ShutDownAllocTracer");
  auto initAI = lib.sym<int (*)(const char*, const char*, const char*, int)>(lib.ai, "InitAI");
  auto mainLoop = lib.sym<int (*)(int)>(lib.ai, "_MainLoopAI");
  lib.sym<int (*)(int)>(lib.ai, "MainLoopAI");
  lib.sym<int (*)(const char*, const char*, const char*, int)>(lib.ai, "_InitAI");
  auto shutDown = lib.sym<int (*)()>(lib.ai, "ShutDownAI");
  auto& mg = *lib.sym<MYGLOBS*>(lib.ai, "_mg");
  auto* timing = lib.sym<int32_t*>(lib.ai, "_Timing");
  auto& gameType = *lib.sym<int32_t*>(lib.ai, "_GameType");
  auto& allocs = *lib.sym<TAllocRecord**>(lib.ai, "_Allocs");
  auto debugCalls = lib.sym<int (*)(const char*)>(lib.debug, "TrialAICallCount");
  ASSERT_TRUE(initAI && mainLoop && shutDown && timing && debugCalls);

  initTracer((install.root / "target" / "DATA").c_str());
  shareMapAndCommandLine(mg, "Demo -german -variationa -single -Normandy");
  initAI("Demo", "Global", "VXOBJ.DLL", 0);
  // The demo scenario is loaded and its units are active.
  TUnit* units = *lib.sym<TUnit**>(lib.ai, "_Unit");
  ASSERT_NE(units, nullptr);
  int active = 0;
  for (int i = 0; i < MAXUNIT; ++i) active += units[i].State == 1 ? 1 : 0;
  EXPECT_EQ(active, 8);  // the reinforcements wait
  EXPECT_STREQ(mg.ScenarioName, "Village Crossroads");
  EXPECT_EQ(gameType, GAME_SINGLE);
  EXPECT_EQ(mg.MapMaxX, 255 * 65536);
  EXPECT_EQ(mg.TimeScale, 100);
  EXPECT_EQ(mg.SightRange, 160);
  EXPECT_EQ(mg.SinTab[512], -32767);
  EXPECT_STREQ(mg.VersionText, "V1.154");
  EXPECT_EQ(mg.RealismSwitch[1] + mg.RealismSwitch[15] + mg.RealismSwitch[43], 3);
  EXPECT_EQ(debugCalls("InitSarvathAIInterface"), 1);
  const std::string log = install.log();
  EXPECT_NE(log.find("Renderer: vxscen.dll"), std::string::npos);
  EXPECT_NE(log.find("SarvathAI: Brannoch AI V1.154"), std::string::npos);
  EXPECT_NE(log.find("CommandLine: Demo -german -variationa -single -Normandy"), std::string::npos);
  EXPECT_EQ(log.find("Specify"), std::string::npos);

  // The first two calls only count down.
  mainLoop(0);
  mainLoop(0);
  EXPECT_EQ(timing[TIM_TICK_START], 0);
  EXPECT_EQ(debugCalls("AIInterfaceLoop"), 0);
  // The third runs the first full tick and resets the timing; the mission
  // time stays at the scenario's start (10:30).
  mainLoop(0);
  EXPECT_NE(timing[TIM_TICK_START], 0);
  EXPECT_EQ(timing[TIM_TICKS_TOTAL], 0);
  EXPECT_EQ(timing[TIM_MISSION_START], 37800000);
  EXPECT_EQ(timing[TIM_MISSION_TIME], 37800000);
  EXPECT_EQ(debugCalls("AIInterfaceLoop"), 1);

  // A two-second frame: the step is clamped to half a second.
  const uint32_t twoSeconds = 2 * static_cast<uint32_t>(plat::kPerfFrequency);
  int32_t mission = timing[TIM_MISSION_TIME];
  timing[TIM_PREV_TICK_START] = static_cast<int32_t>(static_cast<uint32_t>(plat::perfCounter()) - twoSeconds);
  mainLoop(0);
  EXPECT_EQ(timing[TIM_STEP], 512);
  EXPECT_EQ(timing[TIM_MISSION_TIME] - mission, 500);
  EXPECT_EQ(timing[TIM_TICKS_TOTAL], 1);

  mg.TimeScale = 500;
  mission = timing[TIM_MISSION_TIME];
  timing[TIM_PREV_TICK_START] = static_cast<int32_t>(static_cast<uint32_t>(plat::perfCounter()) - twoSeconds);
  mainLoop(0);
  EXPECT_EQ(timing[TIM_STEP], 2560);
  EXPECT_EQ(timing[TIM_MISSION_TIME] - mission, 2500);
  mg.TimeScale = 100;
  for (int i = 0; i < 5; ++i) mainLoop(0);
  EXPECT_LE(timing[TIM_STEP], 512);
  EXPECT_EQ(debugCalls("AIInterfaceLoop"), 8);

  // Ten minutes of half-second frames: the elapsed-time total passes the
  // 32-bit range (215 s of counts) and stops at its limit; the per-second
  // figures stay finite and positive.
  for (int i = 0; i < 1200; ++i) {
    timing[TIM_PREV_TICK_START] = static_cast<int32_t>(static_cast<uint32_t>(plat::perfCounter()) - twoSeconds);
    mainLoop(0);
  }
  EXPECT_EQ(timing[TIM_ELAPSED_TOTAL], INT32_MAX);
  EXPECT_GE(timing[TIM_WORK_TOTAL], 0);
  EXPECT_EQ(timing[TIM_TICKS_TOTAL], 1207);
  const float ticksPerSecond = std::bit_cast<float>(timing[TIM_TICKS_PER_SECOND]);
  const float workPercent = std::bit_cast<float>(timing[TIM_WORK_PERCENT]);
  EXPECT_NEAR(ticksPerSecond, 2.0f, 0.01f);
  EXPECT_TRUE(std::isfinite(workPercent) && workPercent >= 0.0f) << workPercent;

  shutDown();
  EXPECT_EQ(debugCalls("ShutDownAIInterface"), 1);
  for (const char* name : {"_Unit", "_Platoon", "_Crew", "_Node", "_Area", "_CombatScript", "_CombatScriptRow",
                           "_MArea", "_AIWayPoint", "_BlockTabAIData", "_UnitOption"})
    EXPECT_EQ(*lib.sym<void**>(lib.ai, name), nullptr) << name;
  for (const char* name : {"_UnitCSV", "_GunCSV", "_AmmoCSV"}) {
    void** pair = lib.sym<void**>(lib.ai, name);
    EXPECT_EQ(pair[0], nullptr) << name;
    EXPECT_EQ(pair[1], nullptr) << name;
  }
  int live = 0;
  for (int i = 0; i < MAXALLOC; ++i) live += allocs[i].Address ? 1 : 0;
  EXPECT_EQ(live, 0);
  EXPECT_EQ(shutTracer(), 0);
  EXPECT_EQ(install.log().find("Memory not released"), std::string::npos);
  EXPECT_EQ(reinterpret_cast<int (*)(const char*)>(dlsym(lib.engine, "hostCallCount"))("_vxQuitGame"), 0);
}

// The network stand-in opens no session: a network option starts a single
// game instead of waiting for players that never join.
TEST(AIHost, NetworkOptionWithoutANetworkPlaysSingle) {
  Install install;
  AILibrary lib;
  auto initTracer = lib.sym<void (*)(const char*)>(lib.ai, "InitAllocTracer");
  auto initAI = lib.sym<int (*)(const char*, const char*, const char*, int)>(lib.ai, "InitAI");
  auto mainLoop = lib.sym<int (*)(int)>(lib.ai, "MainLoopAI");
  auto shutDown = lib.sym<int (*)()>(lib.ai, "ShutDownAI");
  auto& mg = *lib.sym<MYGLOBS*>(lib.ai, "_mg");
  auto& gameType = *lib.sym<int32_t*>(lib.ai, "_GameType");
  auto& allocs = *lib.sym<TAllocRecord**>(lib.ai, "_Allocs");
  initTracer((install.root / "target" / "DATA").c_str());
  shareMapAndCommandLine(mg, "Demo -us -variationb -multi");
  mg.MultiPlayerNoSpotting = 1;
  initAI("Demo", "Global", "VXOBJ.DLL", 0);
  EXPECT_EQ(gameType, GAME_SINGLE);
  EXPECT_EQ(mg.MultiPlayerNoSpotting, 0);
  EXPECT_NE(mg.Banner[0], 0);
  EXPECT_NE(std::string(mg.Banner).find("(Single)"), std::string::npos);
  for (int i = 0; i < 4; ++i) mainLoop(0);
  shutDown();
  int live = 0;
  for (int i = 0; i < MAXALLOC; ++i) live += allocs[i].Address ? 1 : 0;
  EXPECT_EQ(live, 0);
  const std::string log = install.log();
  EXPECT_NE(log.find("MultiPlayer"), std::string::npos);
  EXPECT_NE(log.find("no network session: single play"), std::string::npos);
}

TEST(AIHost, MissingScenarioEndsTheProgramWithCode1) {
  Install install;
  AILibrary lib;
  auto initAI = lib.sym<int (*)(const char*, const char*, const char*, int)>(lib.ai, "InitAI");
  auto& mg = *lib.sym<MYGLOBS*>(lib.ai, "_mg");
  shareMapAndCommandLine(mg, "Nowhere -german -variationa -single");
  EXPECT_EXIT(initAI("Nowhere", "Global", "VXOBJ.DLL", 0), ::testing::ExitedWithCode(1), "");
  const std::string log = install.log();
  EXPECT_NE(log.find("Nowhere.scn not found"), std::string::npos);
  EXPECT_NE(log.find("Scenario Nowhere could not be loaded"), std::string::npos);
}

TEST(AIHost, MissingSettingsEndTheProgramWithCode1) {
  Install install;
  fs::remove(install.settings());
  AILibrary lib;
  auto initAI = lib.sym<int (*)(const char*, const char*, const char*, int)>(lib.ai, "InitAI");
  auto& mg = *lib.sym<MYGLOBS*>(lib.ai, "_mg");
  shareMapAndCommandLine(mg, "t -us -variationb -single -Italy");
  EXPECT_EXIT(initAI("t", "Global", "VXOBJ.DLL", 0), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(install.log().find("AISettings.INI"), std::string::npos);
}

}  // namespace
