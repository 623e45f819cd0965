// A host in the engine's place: it loads SarvathAI.so by name, fills the
// fields of _mg the engine fills, and drives InitAI, MainLoopAI and ShutDownAI.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ai/SarvathAI.h"
#include "ai/tests/FixtureLandscape.h"
#include "ai/tests/HostRun.h"
#include "ai/world/BlockMaps.h"
#include "ai/world/VectorDisplay.h"
#include "devtools/demodata/VDColorWriter.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The engine's frames come 1/30 s apart whatever the machine does, for as long
// as this lives.
struct FixedFrameClock {
  FixedFrameClock() { plat::setCounterSource(hostrun::counterSource); }
  ~FixedFrameClock() { plat::setCounterSource(nullptr); }
  FixedFrameClock(const FixedFrameClock&) = delete;
  FixedFrameClock& operator=(const FixedFrameClock&) = delete;
};

// The demo as the German player in single play, on the fixture landscape,
// with a fixed frame clock; `start` is false when the library did not load.
struct GermanDemo {
  hostrun::Install install{testsupport::demoDataDir().c_str()};
  FixtureLandscape land;
  hostrun::Session s;
  const FixedFrameClock clock;
  bool start() {
    if (!s.ready()) return false;
    s.start(install, land, "Demo -german -variationa -single");
    return true;
  }
};

// The index of the platoon of that name, or -1.
int platoonNamed(const TPlatoon* platoons, const char* name) {
  for (int p = 0; p < MAXPLATOON; ++p)
    if (!std::strcmp(platoons[p].Name, name)) return p;
  return -1;
}

}  // namespace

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

  // The player's platoon, its crews from the campaign file and the rounds.
  const TPlatoon* platoons = *lib.sym<TPlatoon**>(lib.ai, "_Platoon");
  const MYCREWMEMBER* crew = *lib.sym<MYCREWMEMBER**>(lib.ai, "_Crew");
  const int player = *lib.sym<int32_t*>(lib.ai, "_PlayerPlatoon");
  ASSERT_TRUE(platoons && crew && player >= 0 && player < MAXPLATOON);
  const TPlatoon& pp = platoons[player];
  EXPECT_STREQ(pp.Name, "Panzer Zug 1");
  ASSERT_EQ(pp.UnitCnt, 3);
  const int crewIndex[3] = {0, 5, 10}, orderMode[3] = {2, 6, 6};
  for (int m = 0; m < 3; ++m) {
    const TUnit& u = units[pp.Member[m]];
    EXPECT_EQ(u.PlayerUnit, m == 0 ? 1 : 0);
    EXPECT_EQ(u.CrewIndex, crewIndex[m]);
    EXPECT_EQ(u.OrderMode, orderMode[m]);
  }
  EXPECT_EQ(crew[0].Skill[0], 90);  // Commander=80 on the campaign's 50..100 scale
  EXPECT_EQ(crew[0].Skill[7], 50);  // Moral is missing
  EXPECT_STREQ(crew[0].Name, "Hans Weber");
  EXPECT_NE(log.find("UnitCnt: 3"), std::string::npos);
  EXPECT_NE(log.find("  Gun (0): 7.5 cm KwK 40 L/48"), std::string::npos);
  EXPECT_NE(log.find("    PzGr39: "), std::string::npos);
  int doubled = 0;
  for (int i = 0; i < MAXUNIT; ++i) {
    const TUnit& u = units[i];
    if (u.State == 0 || !u.Ammo[0][0] || u.AmmoCountStart[0][0] <= 0) continue;
    const int loaded = u.LoadedAmmo[0] == 0 ? 1 : 0;
    const int expected = (u.AmmoCountStart[0][0] - loaded) * (u.PlayerPlatoonMember ? 1 : 2);
    EXPECT_EQ(u.AmmoCount[0][0], expected) << i;
    doubled += u.PlayerPlatoonMember ? 0 : 1;
  }
  EXPECT_GT(doubled, 0);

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

// Without session settings netlib opens no session: a network option starts
// a single game instead of waiting for players that never join.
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

// ---------------------------------------------------------------- deterministic runs on the fixture landscape

namespace {

std::string worldRun(const char* commandLine, int frames, bool addHouse) {
  hostrun::Install install(testsupport::demoDataDir().c_str());
  FixtureLandscape land;
  hostrun::Session s;
  if (!s.ready()) return "library not ready";
  s.start(install, land, commandLine);
  s.sendGameMessage(5, 0, 569, 0, 1, 2, 3, 4);  // the scenario's text hides the global one
  s.sendGameMessage(12, 0, 400, 0, 0x16, 0, 0, 0);
  s.drainMessages();
  if (addHouse) {
    land.addObject(60, 50, FixtureLandscape::kHouse);
    s.initBlockTab(FixtureLandscape::blockOf(60, 50));
    s.transcript += "house " + std::to_string((*s.blockTab)[FixtureLandscape::blockOf(60, 50)].AttribMax[0]) + "\n";
  }
  for (int i = 0; i < frames; ++i) s.step();
  s.shutDown();
  s.shutTracer();
  return s.transcript;
}

TEST(AIHostWorld, RunsWithOneSeedRepeatExactly) {
  const fs::path dir = fs::temp_directory_path();
  const fs::path file = dir / ("ai_transcript_" + std::to_string(::getpid()) + ".txt");
  auto body = [] { return worldRun("Demo -german -variationa -single", 90, true); };
  const std::string a = hostrun::runSeeded(1234, file, body);
  const std::string b = hostrun::runSeeded(1234, file, body);
  const std::string c = hostrun::runSeeded(999, file, body);
  fs::remove(file);
  ASSERT_NE(a, "child failed");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);  // the seed reaches the random phases of the units
  EXPECT_NE(a.find("37800000 569 (1,2,3,4)  \x20The crossroads are held: mission accomplished"), std::string::npos) << a.substr(0, 400);
  EXPECT_NE(a.find("37800000 400 (22,0,0,0)  \x20Units 1,2 & 4 selected"), std::string::npos);
  EXPECT_NE(a.find("house 1\n"), std::string::npos);
  EXPECT_NE(a.find("frame 90 t=37802"), std::string::npos);
}

TEST(AIHostWorld, EveryTickWritesTheGroundSpeed) {
  hostrun::Install install(testsupport::demoDataDir().c_str());
  ASSERT_TRUE(WriteVDColorPalette((install.root / "target" / "DATA" / "VDColorP.bmp").string()));
  FixtureLandscape land;
  hostrun::Session s;
  ASSERT_TRUE(s.ready());
  s.start(install, land, "Demo -german -variationa -single");
  TUnit* units = *s.units;
  ASSERT_NE(units, nullptr);
  // The AI display holds a symbol for every active unit.
  const auto* display = reinterpret_cast<const VECTORDISPLAY*>(s.mg->VectorDisplay);
  EXPECT_EQ(display->Initialised, 1);
  int symbols = 0;
  for (int i = 0; i < MAXUNIT; ++i)
    if (units[i].State == 1) {
      EXPECT_GT(units[i].VDHullObject, 0) << i;
      symbols += 1 + (units[i].VDTurretObject > 0 ? 1 : 0);
    }
  EXPECT_EQ(display->FreeCount, 512 - symbols);
  for (int i = 0; i < 3; ++i) s.step();
  int written = 0, moving = 0;
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < MAXUNIT; ++i) units[i].GroundSpeed = -1.0f;
    s.step();
    for (int i = 0; i < MAXUNIT; ++i) {
      if (units[i].State != 1) continue;
      EXPECT_NE(units[i].GroundSpeed, -1.0f) << i;
      ++written;
      moving += units[i].GroundSpeed > 0.0f ? 1 : 0;
    }
  }
  EXPECT_GT(written, 0);
  EXPECT_GT(moving, 0);
  // The player's tank on open ground: its cross-country speed, scaled by its driver.
  const TPlatoon& pp = (*s.platoons)[0 + *s.sym<int32_t*>("_PlayerPlatoon")];
  const TUnit& leader = units[pp.Member[0]];
  EXPECT_GT(leader.GroundSpeed, 0.0f);
  EXPECT_LE(leader.GroundSpeed, leader.Type->MaxSpeed[1]);
  EXPECT_NE(leader.HitBox.get(), nullptr);
  s.shutDown();
  s.shutTracer();
  EXPECT_EQ(install.log().find("Memory not released"), std::string::npos);
  EXPECT_EQ(install.log().find("No landscape shared"), std::string::npos);
  EXPECT_EQ(install.log().find("grey colours"), std::string::npos);
  EXPECT_NE(install.log().find("ID 569 twice 569:"), std::string::npos);  // the scenario hides it
  auto hitBox = reinterpret_cast<void* (*)(int)>(dlsym(s.engine, "_vxGetHitBox"));
  ASSERT_NE(hitBox, nullptr);
  EXPECT_EQ(hitBox(0), nullptr);
  EXPECT_NE(hitBox(FixtureLandscape::kHouse), hitBox(FixtureLandscape::kForest));
  EXPECT_EQ(static_cast<const THitBox*>(hitBox(FixtureLandscape::kHouse))->CornerX[1], 4 << 6);
}

}  // namespace

namespace {

// A gun task laid and fired through the library, the fixture engine firing
// aimed, loaded slots as the vehicle simulation does.
TEST(AIHostWorld, AMapPointOrderIsLaidFiredByTheEngineAndEnded) {
  GermanDemo demo;
  ASSERT_TRUE(demo.start());
  hostrun::Session& s = demo.s;
  for (int i = 0; i < 3; ++i) s.step();
  TUnit* units = *s.units;
  const TPlatoon* platoons = *s.platoons;
  const int us = platoonNamed(platoons, "US Tanks");
  ASSERT_GE(us, 0);
  TUnit& u = units[platoons[us].Member[0]];
  // The gun is laid from a standing tank: its platoon runs no script and it
  // stays Idle, which drops the route the script's first row gave it.
  TPlatoon& own = (*s.platoons)[us];
  own.FirstScript = own.CurScript = own.CurRow = -1;
  for (int s = 0; s < 4; ++s) u.StateRequest[s] = -1, u.StateRequestForce[s] = 0;
  u.RequestedState = -1;
  u.StrongPointOrder = 0;
  u.CurPlatoonState = u.PrevState = 0;
  struct Case {
    int slot;
    int8_t ammo;
    int32_t loadTime;  // 1/1024 s still to load when the order comes
    int32_t fireTimer;
  } cases[] = {{0, 1, 0, 5120}, {2, 5, 0, 1024}, {0, 1, 700, 5120}};
  for (const Case& c : cases) {
    ASSERT_TRUE(u.Ammo[c.slot][c.ammo]) << c.slot;
    u.LoadedAmmo[c.slot] = c.ammo;
    u.WantedAmmo[c.slot] = c.ammo;
    u.LoadTime[c.slot] = c.loadTime;
    // What the gun-task preparation leaves: the task, its slot and the point aimed at.
    u.AimTask[1] = 0;
    u.TurretFree = 1;
    u.GunTask[0].GunSlot = static_cast<int8_t>(c.slot);
    // A map-point task carries its point in 2048ths of a cell; the gunner
    // (no order mode, the task already known) keeps it as it stands.
    u.PosX &= ~2047, u.PosY &= ~2047;
    u.EngagePointX[0] = u.PosX + (10 << 16);
    u.EngagePointY[0] = u.PosY;
    u.GunTask[0].Target = 0x40000000 | (u.EngagePointX[0] >> 11);
    u.GunTask[0].OrderY = static_cast<uint16_t>(u.EngagePointY[0] >> 11);
    u.OrderMode = 0;
    u.AutoEngaging = 1;
    u.LastTaskTarget[0] = u.GunTask[0].Target;
    u.LastTaskTarget[1] = u.GunTask[1].Target;
    u.SlotOrder[c.slot] = 0x40000000 | (u.EngagePointX[0] >> 11);
    u.SlotOrderY[c.slot] = u.EngagePointY[0] >> 11;
    const int shotsBefore = s.shots;
    std::vector<int> states;
    int idleWhileLoading = 0;
    uint16_t laidAt = 0;
    for (int f = 0; f < 30 * 20; ++f) {
      s.step();
      const int st = u.SlotState[c.slot];
      if (st == 4 && (states.empty() || states.back() != 4)) laidAt = u.TurretAngle;
      if (st == 0 && states.empty()) ++idleWhileLoading;
      if (st != 0 && (states.empty() || states.back() != st)) states.push_back(st);
      if (s.shots > shotsBefore) break;
    }
    EXPECT_EQ(states, (std::vector<int>{3, 4})) << c.slot;
    EXPECT_EQ(laidAt, static_cast<uint16_t>(16384 - u.Heading)) << c.slot;
    EXPECT_EQ(s.shots, shotsBefore + 1);
    // The shot is booked in the tick after the engine's: 8 and at once 0.
    EXPECT_EQ(u.SlotState[c.slot], 0);
    EXPECT_EQ(u.SlotOrder[c.slot], 0);
    EXPECT_EQ(u.RecentFireTimer[c.slot], c.fireTimer);
    EXPECT_EQ(u.LoadedAmmo[c.slot], 7);
    // An order on a gun still loading waits in state 0 until it is loaded.
    const int loadFrames = (c.loadTime * 30 + 1023) / 1024;
    EXPECT_GE(idleWhileLoading, c.loadTime ? loadFrames - 1 : 0) << c.slot;
    EXPECT_LE(idleWhileLoading, loadFrames + 1) << c.slot;
    u.AimTask[1] = -1;
  }
  s.shutDown();
  s.shutTracer();
}

}  // namespace

namespace {

// The lines of the transcript since the mark whose message id is id.
int countId(const std::string& transcript, size_t from, int id, const std::string& params = "") {
  int n = 0;
  std::istringstream in(transcript.substr(from));
  std::string line;
  const std::string key = " " + std::to_string(id) + " (" + params;
  while (std::getline(in, line))
    if (line.find(key) != std::string::npos && line.find("frame") == std::string::npos) ++n;
  return n;
}

// Orders given by code as the engine gives them, inside its frame.
// A shot at a unit: the engine reports it to the shooter's statistics and,
// hitting, writes the target's pending counters and reports the hit; the
// library turns them into part states and remembers the shooter.
TEST(AIHostWorld, AUnitTargetIsHitAndDamagedThroughTheHitReports) {
  GermanDemo demo;
  ASSERT_TRUE(demo.start());
  hostrun::Session& s = demo.s;
  for (int i = 0; i < 3; ++i) s.step();
  TUnit* units = *s.units;
  const TPlatoon* platoons = *s.platoons;
  int us = -1, german = -1;
  for (int p = 0; p < MAXPLATOON; ++p) {
    if (!std::strcmp(platoons[p].Name, "US Tanks")) us = p;
    if (platoons[p].UnitCnt >= 2 && units[platoons[p].Member[1]].PlayerPlatoonMember) german = p;
  }
  ASSERT_GE(us, 0);
  ASSERT_GE(german, 0);
  const int shooterIndex = platoons[german].Member[1];
  const int targetIndex = platoons[us].Member[0];
  TUnit& shooter = units[shooterIndex];
  TUnit& target = units[targetIndex];
  // The target stands: its platoon runs no script and it stays Idle.
  TPlatoon& targets = (*s.platoons)[us];
  targets.FirstScript = targets.CurScript = targets.CurRow = -1;
  for (int r = 0; r < 4; ++r) target.StateRequest[r] = -1, target.StateRequestForce[r] = 0;
  target.RequestedState = -1;
  target.StrongPointOrder = 0;
  target.CurPlatoonState = target.PrevState = 0;
  struct Case {
    int willHit;
  } cases[] = {{0}, {1}};
  int hitsBefore = 0;
  for (const Case& c : cases) {
    const int kind = shooter.LoadedAmmo[0] != 7 ? shooter.LoadedAmmo[0] : 0;
    ASSERT_TRUE(shooter.Ammo[0][kind]);
    shooter.LoadedAmmo[0] = shooter.WantedAmmo[0] = static_cast<int8_t>(kind);
    shooter.LoadTime[0] = 0;
    shooter.AimTask[1] = 0;
    shooter.TurretFree = 1;
    shooter.GunTask[0].GunSlot = 0;
    shooter.GunTask[0].Target = static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(targetIndex));
    shooter.OrderMode = 0;
    shooter.AutoEngaging = 1;
    shooter.LastTaskTarget[0] = shooter.GunTask[0].Target;
    shooter.LastTaskTarget[1] = shooter.GunTask[1].Target;
    // The state step aims at the task's target every tick and draws afresh
    // after a shot or when the hit number moved by more than 1. One tick with
    // Fired set makes that draw now (hit number recorded, Fired cleared); the
    // case's outcome then replaces it and is kept while the pair stands.
    shooter.Fired = 1;
    s.step();
    ASSERT_EQ(shooter.Fired, 0) << "no aim draw";
    ASSERT_EQ(shooter.SlotState[0] == 4, false) << "aimed before the draw was set";
    shooter.AimSequence[0] = 0;
    shooter.AimWillHit[0] = static_cast<uint8_t>(c.willHit);
    shooter.SlotOrder[0] = shooter.GunTask[0].Target;
    const int shotsBefore = s.shots;
    for (int f = 0; f < 30 * 20 && s.shots == shotsBefore; ++f) s.step();
    ASSERT_EQ(s.shots, shotsBefore + 1) << c.willHit;
    s.step();
    // Every shot at an enemy counts for a member of the player's platoon.
    EXPECT_EQ(shooter.ShotHitEnemy[target.TargetClass], static_cast<int>(&c - cases) + 1);
    EXPECT_EQ(s.hits, hitsBefore + c.willHit);
    hitsBefore = s.hits;
    shooter.AimTask[1] = -1;
  }
  // The hit: the first part of the engine's sequence took counter 3 or 1.
  EXPECT_EQ(target.Part[6 - 1].PartState, s.penetrations ? 3 : 1);
  EXPECT_EQ(target.Part[6 - 1].PartHits, 1);
  EXPECT_EQ(target.PendingDamage[0] | target.PendingDamage[1] | target.PendingDamage[2], 0u);
  EXPECT_EQ(target.LastShooter, shooterIndex);
  EXPECT_EQ(target.ThreatMemory[shooterIndex] & 4, 4);
  s.shutDown();
  s.shutTracer();
}

TEST(AIHostOrders, PlayersOrdersReachTheWingmen) {
  GermanDemo demo;
  ASSERT_TRUE(demo.start());
  hostrun::Session& s = demo.s;
  for (int i = 0; i < 3; ++i) s.step();
  TUnit* units = *s.units;
  TPlatoon& p = (*s.platoons)[*s.sym<int32_t*>("_PlayerPlatoon")];
  ASSERT_EQ(p.UnitCnt, 3);
  TUnit& w1 = units[p.Member[1]];
  TUnit& w2 = units[p.Member[2]];
  auto order = [&](int code) {
    s.aiCommand(code);
    s.drainMessages();
  };
  size_t mark = s.transcript.size();
  order(5);
  order(6);
  EXPECT_EQ(countId(s.transcript, mark, 400, std::to_string(0b110)), 1) << s.transcript.substr(mark);
  order(2);
  EXPECT_EQ(countId(s.transcript, mark, 402), 1);
  EXPECT_EQ(p.Formation, 1);
  EXPECT_EQ(w1.StateRequest[0], 34);
  EXPECT_EQ(w1.StateRequestForce[0], 1);
  // 13 deselects, 30 keeps.
  order(30);
  EXPECT_EQ(w1.Selected, 1);
  order(13);
  EXPECT_EQ(w1.Selected + w2.Selected, 0);
  EXPECT_EQ(w2.FireMode, 2);
  mark = s.transcript.size();
  order(22);
  EXPECT_EQ(countId(s.transcript, mark, 536), 1);
  EXPECT_EQ(countId(s.transcript, mark, 428, "-1,"), 1);
  // Go to a marked point with one wingman.
  s.setOrderTarget(-1, 120, 90, 0);
  order(6);
  order(29);
  EXPECT_EQ(w2.GotoX, 120 * 65536 + 0x8000);
  EXPECT_EQ(w2.StateRequest[0], 40);
  EXPECT_EQ(w2.Selected, 0);
  mark = s.transcript.size();
  for (int i = 0; i < 5; ++i) order(48);
  EXPECT_EQ(countId(s.transcript, mark, 547, "75,"), 2);
  w1.State = 3;
  order(5);
  EXPECT_EQ(countId(s.transcript, mark, 539, "1,"), 1);
  s.step();
  s.shutDown();
  s.shutTracer();
}

TEST(AIHostOrders, TheEngineTakesEveryArtilleryRequestEachFrame) {
  hostrun::Install install(testsupport::demoDataDir().c_str());
  FixtureLandscape land;
  hostrun::Session s;
  ASSERT_TRUE(s.ready());
  s.start(install, land, "Demo -german -variationa -single");
  s.step();
  TArtilleryStrikes& q = *s.artillery;
  q.Count = 2;
  q.Nation[0] = 0, q.Strike[0] = 3, q.X0[0] = 1, q.Y0[0] = 2, q.X1[0] = 3, q.Y1[0] = 4;
  q.Nation[1] = 1, q.Strike[1] = 1;
  s.step();
  EXPECT_EQ(q.Count, 0);
  EXPECT_NE(s.transcript.find("artillery nation 0 strike 3 (1,2)-(3,4)\n"), std::string::npos);
  EXPECT_NE(s.transcript.find("artillery nation 1 strike 1"), std::string::npos);
  const size_t before = s.transcript.size();
  s.step();
  EXPECT_EQ(s.transcript.find("artillery", before), std::string::npos);  // taken once only
  s.shutDown();
  s.shutTracer();
}

}  // namespace

namespace {

TEST(AIHostWeather, TheDemosRainRunsFromElevenToHalfPast) {
  GermanDemo demo;
  ASSERT_TRUE(demo.start());
  hostrun::Session& s = demo.s;
  for (int i = 0; i < 3; ++i) s.step();  // the start countdown
  auto* weather = s.sym<TWeather*>("_Weather");
  auto* wind = s.sym<TWind*>("_Wind");
  ASSERT_NE(weather, nullptr);
  EXPECT_EQ(weather->Record[0].Kind, 2);
  struct Case {
    int minutes;  // of the day
    int current;
  } cases[] = {{10 * 60 + 59, 6}, {11 * 60, 0}, {11 * 60 + 15, 0}, {11 * 60 + 29, 0}, {11 * 60 + 30, 1}, {12 * 60 + 30, 6}};
  for (const auto& c : cases) {
    s.timing[TIM_MISSION_TIME] = c.minutes * 60000 - 20;  // the frame adds about 33 ms
    s.step();
    EXPECT_EQ(weather->Current, c.current) << c.minutes << " t=" << s.timing[TIM_MISSION_TIME] << " " << weather->Record[0].Start << ".." << weather->Record[0].End;
    EXPECT_EQ(std::memcmp(wind->Layer, weather->Record[weather->Current].Layer, sizeof wind->Layer), 0);
  }
  s.shutDown();
  s.shutTracer();
}

}  // namespace

namespace {

TEST(AIHostScripts, TheGlobalScriptsArtilleryRowLeavesOneRequest) {
  hostrun::Install install(testsupport::demoDataDir().c_str());
  FixtureLandscape land;
  hostrun::Session s;
  ASSERT_TRUE(s.ready());
  s.start(install, land, "Demo -german -variationa -single");
  for (int i = 0; i < 12; ++i) s.step();
  size_t n = 0;
  for (size_t at = s.transcript.find("artillery nation"); at != std::string::npos;
       at = s.transcript.find("artillery nation", at + 1))
    ++n;
  EXPECT_EQ(n, 1u) << s.transcript;
  EXPECT_NE(s.transcript.find("artillery nation 0 strike 0 ("), std::string::npos);
  EXPECT_EQ(s.artillery->Count, 0);
  s.shutDown();
  s.shutTracer();
}

}  // namespace

namespace {

TEST(AIHostScripts, TheUSTanksStartOnTheirAlwaysScriptAndTheVillageHoldWaits) {
  hostrun::Install install(testsupport::demoDataDir().c_str());
  FixtureLandscape land;
  hostrun::Session s;
  ASSERT_TRUE(s.ready());
  s.start(install, land, "Demo -german -variationa -single");
  for (int i = 0; i < 6; ++i) s.step();
  const TPlatoon* platoons = *s.platoons;
  const TUnit* units = *s.units;
  const int usIndex = platoonNamed(platoons, "US Tanks");
  ASSERT_GE(usIndex, 0);
  const TPlatoon* us = &platoons[usIndex];
  EXPECT_EQ(us->AlwaysScript, 3);
  EXPECT_EQ(us->CurScript, 3);
  EXPECT_EQ(us->CurRow, 4);
  for (int m = 0; m < us->UnitCnt; ++m) EXPECT_EQ(units[us->Member[m]].HoldGoalMask, 1u) << m;
  const TMissionGoal* goals = s.sym<TMissionGoal*>("_MissionGoal");
  EXPECT_STREQ(goals[0].Text, "Hold Village");
  EXPECT_EQ(goals[0].GoalState, 0);  // the US tanks' scripts still lead into the Village
  EXPECT_EQ(s.mg->MissionResult, 0);
  // Within about two seconds the leader step runs the script: the move row orders InitMove.
  const FixedFrameClock clock;
  for (int i = 0; i < 90 && us->ScriptStatus != 2; ++i) s.step();
  EXPECT_EQ(us->ScriptStatus, 2);
  for (int m = 0; m < us->UnitCnt; ++m) EXPECT_EQ(units[us->Member[m]].StateRequest[0], 10) << m;
  s.shutDown();
  s.shutTracer();
}

}  // namespace

namespace {

// The demo played as the German side until the US attack decides the Village:
// the US platoon's states, rows and Village entries join the transcript as
// lines the test reads back.
std::string villageAttackRun() {
  hostrun::Install install(testsupport::demoDataDir().c_str());
  FixtureLandscape land;
  hostrun::Session s;
  if (!s.ready()) return "library not ready";
  s.start(install, land, "Demo -german -variationa -single");
  // Played without spotting, as the engine's option allows: no gunner's
  // request takes the tanks off their rows.
  s.mg->MultiPlayerNoSpotting = 1;
  const TPlatoon* platoons = *s.platoons;
  const TUnit* units = *s.units;
  const TArea* areas = *s.sym<TArea**>("_Area");
  const int us = platoonNamed(platoons, "US Tanks");
  int village = -1;
  for (int a = 0; a < MAXAREA; ++a)
    if (!std::strcmp(areas[a].Name, "Village")) village = a;
  if (us < 0 || village < 0) return "no US Tanks or no Village";
  const TPlatoon& p = platoons[us];
  const TUnit& leader = units[p.Member[0]];
  int state[8], row = -2;
  bool entered = false;
  std::fill(std::begin(state), std::end(state), -2);
  char line[160];
  int endFrame = -1;
  for (int f = 0; f < 30 * 900 && (endFrame < 0 || f < endFrame + 30); ++f) {
    s.step();
    const int32_t t = s.timing[TIM_MISSION_TIME];
    for (int m = 0; m < p.UnitCnt && m < 8; ++m) {
      const TUnit& u = units[p.Member[m]];
      if (u.LogState == state[m]) continue;
      state[m] = u.LogState;
      std::snprintf(line, sizeof line, "us m%d state %d request %d sync %d frame %d\n", m, u.LogState, u.LogRequest,
                    leader.GroupSync, f);
      s.transcript += line;
    }
    if (p.CurRow != row) {
      row = p.CurRow;
      std::snprintf(line, sizeof line, "us row %d frame %d x %.1f y %.1f\n", row, f, leader.PosX / 65536.0,
                    leader.PosY / 65536.0);
      s.transcript += line;
    }
    const TArea& a = areas[village];
    for (int i = 0; !entered && i < a.OccupantCnt && i < 64; ++i)
      if (units[a.Occupant[i] % MAXUNIT].Platoon == us) {
        entered = true;
        std::snprintf(line, sizeof line, "us enters %d frame %d\n", t, f);
        s.transcript += line;
      }
    if (endFrame < 0 && s.mg->MissionResult != 0) {
      endFrame = f;
      std::snprintf(line, sizeof line, "result %d at %d frame %d\n", s.mg->MissionResult, t, f);
      s.transcript += line;
    }
  }
  s.shutDown();
  s.shutTracer();
  return s.transcript;
}

// The first line that holds key, its fields after it; empty when none.
std::vector<long> fieldsAfter(const std::string& text, const std::string& key) {
  std::vector<long> out;
  const size_t at = text.find(key);
  if (at == std::string::npos) return out;
  std::istringstream in(text.substr(at + key.size(), text.find('\n', at) - at - key.size()));
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (end != word.c_str() && *end == 0) out.push_back(v);
  }
  return out;
}

// The time stamp of the first game message with this id, -1 when none.
long messageTime(const std::string& text, int id) {
  std::istringstream in(text);
  std::string line;
  const std::string key = " " + std::to_string(id) + " (";
  while (std::getline(in, line)) {
    const size_t at = line.find(key);
    if (at != std::string::npos && line.find("frame") == std::string::npos && line.find_first_not_of("0123456789") == at)
      return std::stol(line.substr(0, at));
  }
  return -1;
}

// The run's own lines and game messages, without the per-frame unit digests.
std::string storyOf(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind("us ", 0) == 0 || line.rfind("result", 0) == 0 || line.rfind("artillery", 0) == 0 ||
        (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))))
      out += line + "\n";
  return out;
}

TEST(AIHostScripts, TheUSAttackTakesTheVillageAndTheHoldGoalFailsFiveMinutesLater) {
  const fs::path file = fs::temp_directory_path() / ("ai_village_" + std::to_string(::getpid()) + ".txt");
  const std::string a = hostrun::runSeeded(4321, file, villageAttackRun);
  const std::string b = hostrun::runSeeded(4321, file, villageAttackRun);
  fs::remove(file);
  ASSERT_NE(a, "child failed");
  EXPECT_EQ(a, b) << "two runs with one seed";

  // The leader takes the move row's InitMove on to Move and MoveNormal in one
  // step; each wingman waits until the leader's GroupSync is 2, then follows.
  const std::vector<long> lead = fieldsAfter(a, "us m0 state 11 ");
  ASSERT_EQ(lead.size(), 3u) << storyOf(a).substr(0, 6000);
  EXPECT_EQ(lead[0], 10);  // the request it came from
  EXPECT_EQ(lead[1], 2);
  for (int m = 1; m <= 2; ++m) {
    const std::vector<long> follow = fieldsAfter(a, "us m" + std::to_string(m) + " state 34 ");
    ASSERT_EQ(follow.size(), 3u) << m;
    EXPECT_EQ(follow[0], 10) << m;
    EXPECT_EQ(follow[1], 2) << m;
    EXPECT_GE(follow[2], lead[2]) << m;
    EXPECT_EQ(a.find("us m" + std::to_string(m) + " state 11 "), std::string::npos) << m;
  }

  // Main Road, then the Village, then the five-minute wait, in that order.
  const size_t road = a.find("us row 4 "), toVillage = a.find("us row 5 "), wait = a.find("us row 6 ");
  ASSERT_NE(road, std::string::npos);
  ASSERT_NE(toVillage, std::string::npos);
  EXPECT_LT(road, toVillage);
  EXPECT_TRUE(wait == std::string::npos || toVillage < wait);

  // 526 as the first US unit enters; 300 s on the hold fails: 555, result 2, 570.
  const std::vector<long> enters = fieldsAfter(a, "us enters ");
  ASSERT_EQ(enters.size(), 2u);
  const long in = messageTime(a, 526);
  EXPECT_EQ(in, enters[0]);
  const long failed = messageTime(a, 555);
  ASSERT_GE(failed, 0) << a.substr(a.size() > 3000 ? a.size() - 3000 : 0);
  const std::vector<long> result = fieldsAfter(a, "result ");
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0], 2);
  EXPECT_EQ(result[1], failed);
  // 307200 in steps of 34/1024 s: the 1/30 s frame, rounded down.
  EXPECT_EQ(result[2] - enters[1], (307200 + 33) / 34) << failed - in;
  const long over = messageTime(a, 570);
  EXPECT_EQ(over, failed);

  // The global script's artillery row: one request, emptied by the host.
  size_t strikes = 0;
  for (size_t at = a.find("artillery nation"); at != std::string::npos; at = a.find("artillery nation", at + 1)) ++strikes;
  EXPECT_EQ(strikes, 1u);
}

}  // namespace

namespace {

// A wingman sent to a marked point drives there on its own and, once there,
// takes up the order mode the go-to order left for it and holds.
TEST(AIHostOrders, AWingmanSentToAPointHoldsThereInItsNextMode) {
  GermanDemo demo;
  ASSERT_TRUE(demo.start());
  hostrun::Session& s = demo.s;
  for (int i = 0; i < 3; ++i) s.step();
  TUnit* units = *s.units;
  TPlatoon& p = (*s.platoons)[*s.sym<int32_t*>("_PlayerPlatoon")];
  ASSERT_EQ(p.UnitCnt, 3);
  TUnit& w = units[p.Member[2]];
  // South of the platoon, clear of the other two tanks.
  const int gx = (w.PosX >> 16) + 2, gy = (w.PosY >> 16) + 6;
  s.aiCommand(6);
  s.aiCommand(14);  // fire at will: the mode it returns to after the go-to
  s.setOrderTarget(-1, gx, gy, 0);
  s.aiCommand(6);
  s.aiCommand(29);
  s.drainMessages();
  ASSERT_EQ(w.StateRequest[0], 40);
  const int then = w.GotoThenMode;
  ASSERT_EQ(then, 6);
  int arrivedAt = -1, modeBefore = -1, driveBefore = -1;
  for (int f = 0; f < 30 * 60 && arrivedAt < 0; ++f) {
    modeBefore = w.OrderMode, driveBefore = w.DriveMode;
    s.step();
    if (w.CurPlatoonState == 40 && w.ArrivedFlag && w.DriveMode == 5) arrivedAt = f;
  }
  ASSERT_GE(arrivedAt, 0) << "state " << w.CurPlatoonState << " at " << w.PosX / 65536.0 << "," << w.PosY / 65536.0;
  EXPECT_EQ(modeBefore, 2);  // the go-to order's own mode while it drives
  EXPECT_NE(driveBefore, 5);
  EXPECT_EQ(w.OrderMode, then);
  EXPECT_EQ(w.InFormation, 0);
  EXPECT_NEAR(w.PosX / 65536.0, gx + 0.5, 1.0);
  EXPECT_NEAR(w.PosY / 65536.0, gy + 0.5, 1.0);
  // Holding: the next frames keep it there in the same mode.
  const int32_t x = w.PosX, y = w.PosY;
  for (int f = 0; f < 30; ++f) s.step();
  EXPECT_EQ(w.DriveMode, 5);
  EXPECT_EQ(w.OrderMode, then);
  EXPECT_NEAR((w.PosX - x) / 65536.0, 0.0, 0.3);
  EXPECT_NEAR((w.PosY - y) / 65536.0, 0.0, 0.3);
  s.shutDown();
  s.shutTracer();
}

}  // namespace
