// The spine of the AI library: InitAI starts the game rules when the engine
// starts a scenario, MainLoopAI advances them by one tick per frame and
// ShutDownAI releases what InitAI built. Steps that belong to modules not yet
// in the library are marked where they stand in the order.
#include "MainLoopAI.h"

#include <unistd.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ai/core/coMyGlobals.h"
#include "ai/core/CSVFileLoader.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/NumberTables.h"
#include "ext/netlib/netlib.h"
#include "Geometry.h"
#include "ProfileRandom.h"
#include "ai/world/BlockMaps.h"
#include "ai/world/CampaignCrews.h"
#include "ai/world/GroundMap.h"
#include "ai/world/Language.h"
#include "ai/world/PlayerPlatoon.h"
#include "ai/world/VectorDisplay.h"
#include "ai/world/Weapons.h"
#include "ai/units/Collision.h"
#include "ai/units/Drive.h"
#include "ai/units/Formation.h"
#include "ai/units/GunSlots.h"
#include "ai/units/MoveUnits.h"
#include "ai/units/PathFinder.h"
#include "ai/units/WayPoints.h"
#include "ai/command/Areas.h"
#include "ai/command/CombatScripts.h"
#include "ai/command/MissionGoals.h"
#include "ai/command/Orders.h"
#include "ai/command/PlatoonStates.h"
#include "ai/command/Weather.h"
#include "ai/combat/AIGunner.h"
#include "ai/combat/DamageModel.h"
#include "ai/combat/Gunnery.h"
#include "ai/combat/Spotting.h"
#include "ai/net/MultiPlayer.h"
#include "ai/net/NetMessages.h"
#include "ai/net/Replay.h"

// Starts, advances and ends the game rules for an engine that calls in once per frame. Start-up
// settles the options and the game type first, then loads tables, the scenario and whatever is
// derived from it; a countdown lets the first frames pass before the first full tick. Each full
// tick measures its time step, steps the units one after another, then books the time, moves the
// units and checks the goals. The work runs on shared globals such as _mg, _ai, _Timing, _Unit and
// _Platoon, while the bound engine functions and run-time counters sit in g, which shutdown resets
// last.
#define AI_ALIAS(name) __attribute__((alias(#name))) BR_EXPORT

// Set before step calls that take no unit argument, such as SpotUnits, so a new caller of those
// must set it too.
TUnit* CurrentUnit;
UNITCSV* CurrentUnitType;
TPlatoon* CurrentPlatoon;
NetTraffic NetTrafficCount;

namespace {

constexpr const char* kVersion = "V1.154";
constexpr const char* kSource = "MainLoopAI";
constexpr const char* kDebugLibrary = "TrialAI.DLL";
// With 3, the first two MainLoopAI calls only count down to 1 and return; the third is the first
// full tick, and its reset sets 0.
constexpr int kStartCountdown = 3;
constexpr int kSightRange = 160;
constexpr int kAIDisplayObjects = 512;
constexpr int kNoTankReplaceSwitches[] = {1, 15, 43};
constexpr int kExperienceOffsets[7] = {-5, -2, -1, 0, 1, 2, 5};
constexpr int kCrewDamageKinds[5] = {7, 6, 5, 4, 3};
// The position here is the slot number given to ProfileStart and ProfileSwitch: 0 spans the whole
// unit work, 6 the damage step, 7 Leader. Moving a name without its calls mislabels the figures.
constexpr const char* kProfileSlotNames[] = {"Threads", "  Spotting", "  Drive", "  PlatoonState",
                                             "  UnitCollision", "  PlatoonCollision", "  Damage",
                                             "  Leader", "    TargetAssign"};
constexpr const char* kNetMessageNames[NET_MESSAGE_TYPES] = {
    "-", "Unit", "TimeSync", "Shot", "Spotting", "MissionGoal", "DamageBits", "DamageStatus",
    "MultiPlayerGoal", "Respawn", "Impact", "Chat"};
// The record sizes this library was built with, in ValidateStructSize's order.
constexpr int kOwnSizes[8] = {sizeof(TUnit),   sizeof(TPlatoon),  sizeof(UNITCSV),   sizeof(GUNCSV),
                              sizeof(AMMOCSV), sizeof(VXFOBJECT), sizeof(OBJECTHIT), sizeof(MYGLOBS)};

struct SizeCheck {
  const char* text;
  int index;
  int expected;
};
// The rows are in reporting order, and index ties each to its place in the caller's array: UNITCSV
// comes fifth here but is entry 2. The text takes the expected size first, then the one found.
constexpr SizeCheck kSizeChecks[] = {
    {"sizeof(TUnit)!=%d (%d)", 0, 8192},     {"sizeof(TPlatoon)!=%d (%d)", 1, 512},
    {"sizeof(GUNCSV)!=%d (%d)", 3, 64},      {"sizeof(AMMOCSV)!=%d (%d)", 4, 64},
    {"sizeof(UNITCSV)!=%d (%d)", 2, 640},    {"sizeof(VXFOBJECT)!=%d (%d)", 5, 64},
    {"sizeof(OBJECTHIT)!=%d (%d)", 6, 32},   {"sizeof(MYGLOBS)!=%d (%d)", 7, 0x5800},
};

using SyncPlayerFn = int (*)(int);
using GetHitBoxFn = void* (*)(int);
using QuitGameFn = void (*)(int);
using InitInterfaceFn = int (*)(int, int, int, int);
using InterfaceLoopFn = int (*)();
using ShutDownInterfaceFn = int (*)();

// The default values are the stopped state, since ShutDownAI assigns a fresh AIState. A new field
// needs a default that suits a second InitAI in the same process.
struct AIState {
  void* engine = nullptr;
  SyncPlayerFn syncPlayer = nullptr;
  GetHitBoxFn getHitBox = nullptr;
  void* testElevation = nullptr;  // bound by name, never called
  QuitGameFn quitGame = nullptr;
  bool rendererIsVxscen = false;
  // 0 for neither, 1 while recording, 2 while playing back.
  int replayMode = 0;
  void* debugLib = nullptr;
  InitInterfaceFn initInterface = nullptr;
  InterfaceLoopFn interfaceLoop = nullptr;
  ShutDownInterfaceFn shutDownInterface = nullptr;
  int startCountdown = 0;
  uint32_t startTickCount = 0;
  int32_t netSendCountdown = 0;
  bool netSendFlag = false;
  int crewDamageKinds[5] = {};
  // Totals of _Timing[3] and [4] kept wide, so that long games cannot overflow them.
  int64_t workTotal = 0;
  int64_t elapsedTotal = 0;
};

AIState g;
FrameRateStats g_fps;

bool isNetworkGame() { return (_GameType & GAME_NETWORK) != 0; }
// Falls back to 1 so that the divisions by it hold before InitAI has set the frequency.
uint32_t counterFrequency() { return _mg.CounterFrequency ? _mg.CounterFrequency : 1; }
int32_t saturate(int64_t v) { return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v); }
// _Timing is an integer array, so the float's bits are stored unchanged: 1.0f becomes 0x3F800000.
// A reader has to cast the bits back, not convert the number.
void setTimingFloat(int index, float value) { _Timing[index] = std::bit_cast<int32_t>(value); }

void lowerInPlace(std::string& s) {
  // The cast to unsigned char is needed because tolower is undefined for negative char values
  // other than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// ---------------------------------------------------------------- start-up pieces

void bindEngine(const char* renderer) {
  g.engine = plat::moduleLoad(renderer);
  // A missing renderer is logged but does not stop the start. The function pointers stay null,
  // which is why every call through them is guarded.
  if (!g.engine) {
    _AddToLog(0, "InitVXDLL", "%s not found", renderer);
    return;
  }
  g.syncPlayer = reinterpret_cast<SyncPlayerFn>(plat::moduleSymbol(g.engine, "_vxSyncPlayer"));
  g.getHitBox = reinterpret_cast<GetHitBoxFn>(plat::moduleSymbol(g.engine, "_vxGetHitBox"));
  g.testElevation = plat::moduleSymbol(g.engine, "_vxTestElevation");
  g.quitGame = reinterpret_cast<QuitGameFn>(plat::moduleSymbol(g.engine, "_vxQuitGame"));
  if (!g.getHitBox) _AddToLog(0, "InitVXDLL", "vxGetHitBox==NULL");
  if (!g.quitGame) _AddToLog(0, "InitVXDLL", "vxQuitGame==NULL");
  _AIStatus.SyncPlayerBound = g.syncPlayer ? 1 : 0;
}

void syncPlayer(int phase) {
  if (g.syncPlayer) g.syncPlayer(phase);
}

constexpr int kVkEscape = 0x1B;
bool escapeDown() { return (plat::keyState()[kVkEscape] & 0x80) != 0; }

// Ends the run from a network wait: through the engine, or at once without one.
void quitFromWait(int code) {
  if (g.quitGame) g.quitGame(code);
  plat::exitProcess(1);
}

// Escape, or a session that failed, ends a network wait.
void checkWaitEnd(int escapeCode, const char* tag) {
  if (escapeDown()) quitFromWait(escapeCode);
  if (bSessionFailed) {
    _AddToLog(0, tag, "the network session failed");
    quitFromWait(escapeCode);
  }
}

// Opens the session and waits for every player. Without a network the game
// goes on as a single-player game.
void startNetworkGame() {
  _AddToLog(2, "InitDPBR", nullptr);
  const int opened = _InitDPBR(0, 0);
  _AddToLog(2, "InitDPBR", "done");
  if (!opened) {
    _AddToLog(0, "InitDPBR", "no network session: single play");
    // From here on isNetworkGame is false, so the rest of InitAI takes the single-player branches.
    _GameType = GAME_SINGLE;
    return;
  }
  _AddToLog(2, "ReInitConnection", nullptr);
  _ReInitConnection(&NetMessageRings.receive, &NetMessageRings.send, 1);
  _AddToLog(2, "ReInitConnection", "done");
  // Cleared before the players join, because waitForAIReady later loops until this flag is set.
  bDoStartGame = 0;
  // Until now the type was only the general GAME_NETWORK; the opened session decides between host
  // and client.
  _GameType = bIsHost ? GAME_HOST : GAME_CLIENT;
  const char* tag = bIsHost ? "Server Join" : "Client Join";
  _AddToLog(2, tag, nullptr);
  // There is no time limit: the wait lasts until all players have joined or checkWaitEnd ends the
  // run. Each pass sleeps a quarter of a second, and a client also looks for the session again.
  while (!bAllPlayerJoined) {
    checkWaitEnd(bIsHost ? static_cast<int>(0x80000020u) : static_cast<int>(0x80000010u), tag);
    syncPlayer(0);
    ::usleep(250 * 1000);
    if (!bIsHost) _EnumSession();
  }
  _AddToLog(2, tag, "done");
}

void buildBanner() {
  std::snprintf(_mg.VersionText, sizeof _mg.VersionText, "%s", kVersion);
  // Recording and playback are labelled as single too, since only the client and host types are
  // told apart.
  const char* side = _GameType == GAME_CLIENT ? " (Client)" : _GameType == GAME_HOST ? " (Server)" : " (Single)";
  std::snprintf(_mg.Banner, sizeof _mg.Banner, "Brannoch AI %s (%s, %s) %s", kVersion, __TIME__, __DATE__,
                side);
  AddStringToLog("SarvathAI: %s", _mg.Banner);
}

// Only the first three letters count, in either case. "off" and "OFFLINE" are off, while "1", "ON"
// and an empty value are on.
bool switchIsOn(const char* text) { return strncasecmp(text, "OFF", 3) != 0; }

void readRealismSwitches() {
  uint8_t* sw = _mg.RealismSwitch;
  // Clearing first means that all switches are off if the settings path cannot be built.
  std::memset(sw, 0, sizeof _mg.RealismSwitch);
  if (_ai.NoTankReplace) {
    for (int n : kNoTankReplaceSwitches) sw[n] = 1;
    return;
  }
  char path[512];
  if (!DataFilePath(0, isNetworkGame() ? "Multi.ini" : "BR_Campaign.ini", path, sizeof path)) return;
  struct Group {
    const char* section;
    // The groups fill switches 0 to 34, 35 to 50 and 55 to 63, so 51 to 54 stay 0. Button3 of rp2,
    // for example, lands in switch 38.
    int count, first;
  } groups[] = {{"Realism_Panel", 35, 0}, {"rp2", 16, 35}, {"OtherSettings", 9, 55}};
  const plat::IniReadBatch batch;
  for (const auto& grp : groups) {
    for (int i = 0; i < grp.count; ++i) {
      char key[24], value[65];
      std::snprintf(key, sizeof key, "Button%d", i);
      plat::iniGetString(grp.section, key, "OFF", value, sizeof value, path);
      sw[grp.first + i] = switchIsOn(value) ? 1 : 0;
    }
  }
  _mg.MultiPlayerNoSpotting = isNetworkGame() ? sw[34] : 0;
}

// Reads seven neighbouring switches as one choice. The last one that is on wins and none gives 0:
// with first = 17, switch 22 is position 5 and yields +2.
int experienceOffset(int first) {
  int offset = 0;
  for (int i = 0; i < 7; ++i)
    if (_mg.RealismSwitch[first + i]) offset = kExperienceOffsets[i];
  return offset;
}

// Adds to Experience in place, so it must run once per loaded scenario; a second call would add
// the offsets again. It needs the switches from readRealismSwitches.
void applyExperienceOffsets() {
  if (!_Unit) return;
  const int enemy = experienceOffset(17), own = experienceOffset(24);
  int playerNation = _PlayerNat;
  // The player's platoon, where valid, decides which units count as own; _PlayerNat is only the
  // fallback.
  if (_Platoon && _PlayerPlatoon >= 0 && _PlayerPlatoon < MAXPLATOON) playerNation = _Platoon[_PlayerPlatoon].Nation;
  for (int i = 0; i < MAXUNIT; ++i) {
    TUnit& u = _Unit[i];
    int level = u.Experience + (u.Nation == playerNation ? own : enemy);
    // Keeps the level within 0 to 5, the range used to index _ai.Experience: level 4 with an
    // offset of 5 gives 9 and is cut to 5.
    level = level < 0 ? 0 : level > 5 ? 5 : level;
    u.Experience = static_cast<uint8_t>(level);
    u.ExperienceValue = static_cast<int8_t>(_ai.Experience[level] & 0xFF);
  }
}

void loadDebugLibrary() {
  g.debugLib = plat::moduleLoad(kDebugLibrary);
  if (!g.debugLib) {
    _AddToLog(0, "InitCBuilderDLL", "%s not found\n%d\n%s", kDebugLibrary, 126,
              plat::moduleFileFor(kDebugLibrary).c_str());
    plat::exitProcess(1);
    return;
  }
  g.shutDownInterface = reinterpret_cast<ShutDownInterfaceFn>(plat::moduleSymbol(g.debugLib, "ShutDownAIInterface"));
  g.initInterface = reinterpret_cast<InitInterfaceFn>(plat::moduleSymbol(g.debugLib, "InitSarvathAIInterface"));
  g.interfaceLoop = reinterpret_cast<InterfaceLoopFn>(plat::moduleSymbol(g.debugLib, "AIInterfaceLoop"));
  if (!g.shutDownInterface) _AddToLog(0, "GetDLLProc", "'ShutDownAIInterface' not found in DLL '%s'", kDebugLibrary);
  if (!g.initInterface) _AddToLog(0, "GetDLLProc", "'InitSarvathAIInterface' not found in DLL '%s'", kDebugLibrary);
  if (!g.interfaceLoop) _AddToLog(0, "GetDLLProc", "'AIInterfaceLoop' not found in DLL '%s'", kDebugLibrary);
  // Lets others see whether the entry was found. A missing entry is only logged, unlike a missing
  // library, which ends the process.
  _AIStatus.InitInterfaceBound = g.initInterface ? 1 : 0;
  if (g.initInterface) g.initInterface(0, 0, 640, 480);
  InitRenderGroundMap();
  CalcShading();
  // The AI display is set up only together with the debug library, so ShutDownAI releases it under
  // the same DebugLibInUse test.
  VECTORDISPLAY* display = AIDisplay();
  InitVectorDisplay(display, kAIDisplayObjects);
  InitVDSymbolShapes(display);
  InitVDColorPal(display, "VDColorP.bmp");
  display->MapMode = 1;
}

// Resets the selection and orders of up to eight members and has all but the first ask for the
// follow state. A member number outside the unit table is passed over.
void preparePlayerPlatoon() {
  if (!_Unit || !_Platoon || _PlayerPlatoon < 0 || _PlayerPlatoon >= MAXPLATOON) return;
  const TPlatoon& p = _Platoon[_PlayerPlatoon];
  for (int m = 0; m < p.UnitCnt && m < 8; ++m) {
    if (p.Member[m] >= MAXUNIT) continue;
    TUnit& u = _Unit[p.Member[m]];
    u.Selected = 0;
    u.LastOrder = 14;
    u.ShownOrder = 13;
    if (m == 0) continue;
    u.StateRequest[0] = 34;  // FollowLeader
    u.StateRequestForce[0] = 1;
  }
}

void resetProfile() {
  InitProfile(&Profile);
  for (size_t i = 0; i < std::size(kProfileSlotNames); ++i)
    std::snprintf(Profile.SlotName[i], sizeof Profile.SlotName[i], "%s", kProfileSlotNames[i]);
}

// ---------------------------------------------------------------- tick pieces

void waitForAIReady() {
  if (_GameType == GAME_CLIENT) {
    _AddToLog(2, "Sync AIReady", nullptr);
    // The client reports that it is ready before it waits, and syncPlayer runs on each pass of the
    // wait.
    _AIReady();
    _AddToLog(2, "Sync AIReady", "done");
    while (!bDoStartGame) {
      checkWaitEnd(static_cast<int>(0x80000011u), "Sync AIReady");
      syncPlayer(1);
    }
    _AddToLog(2, "Sync", "done");
    syncPlayer(2);
  } else if (_GameType == GAME_HOST) {
    _AddToLog(2, "Sync AIReady Server", nullptr);
    _AIServerReady();
    _AddToLog(2, "Sync AIReady Server", "done");
    while (!bDoStartGame) {
      checkWaitEnd(static_cast<int>(0x80000021u), "Sync AIReady Server");
      syncPlayer(1);
    }
    _AddToLog(2, "Sync", "done");
    syncPlayer(2);
    _SessionNoMorePlayer(1);
    // The first time sync goes out once the start flag is set, and the flush sends it now instead
    // of leaving it for the end of the tick.
    SendTimeSync(&NetMessageRings);
    FlushNetMessages();
  }
}

// The host's time sync rides on the period-5 flag of the player's first unit.
void hostTimeSync() {
  if (_GameType != GAME_HOST || !_Platoon || _PlayerPlatoon < 0 || _PlayerPlatoon >= MAXPLATOON) return;
  const TPlatoon& p = _Platoon[_PlayerPlatoon];
  if (!p.UnitCnt || p.Member[0] >= MAXUNIT) return;
  TUnit& first = _Unit[p.Member[0]];
  if (!first.PeriodFlags[4]) return;
  // UpdatePeriodTimers raises the flag and this clears it, which gives one sync per period. The
  // flag is raised only for units in state 1, so no sync is sent while the first unit is in
  // another state.
  first.PeriodFlags[4] = 0;
  SendTimeSync(&NetMessageRings);
  FlushNetMessages();
}

// A shot booked by the gun upkeep goes to the other machines and into the recording.
void onShotBooked(TUnit* unit, int slot) {
  const int index = UnitIndex(unit);
  if (isNetworkGame()) SendShotMsg(index, slot, unit->LoadedAmmo[slot], unit->ShotWord[slot]);
  if (g.replayMode == 1) AddReplayEvent(index, slot, unit->LoadedAmmo[slot]);
}

// Takes the unscaled step, so a changed TimeScale does not alter how often unit messages go out.
// The flag holds for the one tick in which the countdown falls below 0.
void updateNetSendTiming(int32_t rawStep) {
  g.netSendCountdown -= rawStep;
  g.netSendFlag = g.netSendCountdown < 0;
  if (!g.netSendFlag) return;
  const int32_t span = _ai.MaxDelay - NetMinDelay;
  // A positive span picks a delay from NetMinDelay up to just below MaxDelay. InitAI sets the two
  // equal, which gives a fixed delay and also avoids a modulo by 0.
  g.netSendCountdown = span > 0 ? NetMinDelay + plat::rand15() % span : NetMinDelay;
}

// Countdowns go down by the step while positive and never below 0.
void countDown(int32_t& timer, int32_t step) { timer = timer > step ? timer - step : 0; }

// Two entries are written in turn, so the unit keeps its latest and its previous position.
// PosHistoryIndex names the entry to overwrite next, which is the older one.
void recordPosHistory(TUnit& u) {
  const int i = u.PosHistoryIndex & 1;
  TPosHistory& h = u.PosHistory[i];
  h.Time = _Timing[TIM_MISSION_TIME];
  h.X = u.PosX;
  h.Y = u.PosY;
  h.Heading = u.Heading;
  h.TurretAngle = u.TurretAngle;
  h.GunElevation = u.GunElevation;
  u.PosHistoryIndex = static_cast<uint8_t>(i ^ 1);
  if (g.netSendFlag) SendUnitMsg(&NetMessageRings, &u);
}

void stepUnit(int index, int32_t step) {
  TUnit& u = _Unit[index];
  CurrentUnit = &u;
  // The record written is four after the unit's first crew index, hence the bound on CrewIndex +
  // 4. An Odometer of 65536 gives 10.0.
  if (u.CrewIndex >= 0 && u.PlayerPlatoonMember && _Crew && u.CrewIndex + 4 < MAXCREW)
    _Crew[u.CrewIndex + 4].FloatSkill[2] = static_cast<float>(u.Odometer) * 10.0f / 65536.0f;
  if (u.ParkTimer != 0) {
    u.ParkTimer -= step;
    if (u.ParkTimer <= 0) {
      u.ParkTimer = 0;
      // When the timer runs out the unit is put in row 4 at a column of its own: unit 10 goes to
      // column 14. Distinct columns keep parked units apart.
      u.PosX = (index + 4) * 65536;
      u.PosY = 4 * 65536;
    }
  }
  // Stands before the state tests because units that are not in state 1 leave this function early
  // and would never have their respawn timer run.
  if (isNetworkGame()) UpdateRespawnTimer(&u, step);
  if (u.State != 0) {
    ProfileStart(&Profile, 6);
    DamageStep(&u);
    ProfileStop(&Profile, 6);
  }
  // Only state 1 goes on to decisions and driving. States 2 and 3 have had their damage step and
  // still take part in collision.
  if (u.State != 1) {
    u.WantsToMove = 0;
    if (u.State == 2 || u.State == 3) UnitCollision();
    return;
  }
  // Fuel as a percentage of the type's capacity: 50 of 200 gives 25. A capacity of 0 is skipped
  // because it would be the divisor.
  if (const UNITCSV* type = u.Type; type && type->FuelCapacity)
    u.FuelLevel = FloatToInt(u.Fuel * 100.0f / static_cast<float>(type->FuelCapacity));
  if (isNetworkGame()) {
    const TPlatoon* p = u.Platoon < MAXPLATOON && _Platoon ? &_Platoon[u.Platoon] : nullptr;
    // The platoon's first member stands as leader; a unit without a valid platoon or leader is
    // passed as its own.
    const TUnit* lead = p && p->UnitCnt && p->Member[0] < MAXUNIT ? &_Unit[p->Member[0]] : &u;
    CheckUnitInMultiPlayerAreas(&u, lead);
  }
  // Bit 2 marks a unit that is not decided here. It skips the timers, orders, driving and position
  // history, and only its gun slots are updated.
  const bool remote = (u.ControlFlags & 2) != 0;
  if (!remote) {
    UpdateHatchTimer(&u);
    countDown(u.ReactionTimer, step);
    countDown(u.WaitTimer, step);
    CurrentUnitType = u.Type;
    // Null for a unit whose platoon number is out of range, so code reading CurrentPlatoon has to
    // allow for that.
    CurrentPlatoon = u.Platoon < MAXPLATOON && _Platoon ? &_Platoon[u.Platoon] : nullptr;
    // Positions carry 65536 per tile, so the division gives tile coordinates. The speed is
    // refreshed before Drive runs.
    u.GroundSpeed = static_cast<float>(CalcUnitGroundSpeed(u.PosX / 65536, u.PosY / 65536, &u));
    // Steps timed back to back share one counter reading at each boundary.
    ProfileStart(&Profile, 7);
    Leader();
    ProfileSwitch(&Profile, 7, 1);
    Spotting();
    ProfileSwitch(&Profile, 1, 3);
    PlatoonState();
    ProfileSwitch(&Profile, 3, 2);
    Drive();
    ProfileStop(&Profile, 2);
    UpdateUnitGunSlots();
    ProfileStart(&Profile, 4);
    UnitCollision();
    ProfileSwitch(&Profile, 4, 5);
    PlatoonCollision();
    ProfileStop(&Profile, 5);
    // Comes after driving and both collision steps, so the entry holds what this tick's step left
    // behind.
    if (isNetworkGame()) recordPosHistory(u);
  } else {
    UpdateRemoteGunSlots();
  }
  u.WantsToMove = 1;
  // Clears the wish to move on a halt, a missing waypoint or no speed. 0xFFFF is the empty mark
  // that ActivateUnit writes, and the negated comparison also catches a speed limit that is not a
  // number.
  if (GetHaltFlags(&u, 1) || u.CurrentWP[2] == 0xFFFF || u.StatusCache[0] || !(u.SpeedLimit > 0.0f)) u.WantsToMove = 0;
}

// The global-script platoon steps with the player's tank as the stepping unit.
void runGlobalScript() {
  if (!_Platoon || !_Unit || GlobalScriptGroup < 0 || GlobalScriptGroup >= MAXPLATOON) return;
  if (_PlayerPlatoon < 0 || _PlayerPlatoon >= MAXPLATOON || !_Platoon[_PlayerPlatoon].UnitCnt) return;
  // The modulo keeps a member number beyond the unit table from indexing outside it.
  CurrentUnit = &_Unit[_Platoon[_PlayerPlatoon].Member[0] % MAXUNIT];
  CurrentUnitType = CurrentUnit->Type;
  CurrentPlatoon = &_Platoon[GlobalScriptGroup];
  CombatScriptHandling(CurrentPlatoon);
}

// One spotting pass of every unit, each made the current unit.
void spotAllUnits() {
  if (!_Unit) return;
  for (int i = 0; i < MAXUNIT; ++i) {
    CurrentUnit = &_Unit[i];
    SpotUnits();
  }
}

// Clears the timing figures gathered so far but carries the mission start and end across. The tick
// start is put back as the previous start, so the next delta is counted from this tick and not
// from 0.
void firstFullTickReset() {
  const int32_t start = _Timing[TIM_TICK_START];
  const int32_t missionStart = _Timing[TIM_MISSION_START];
  const int32_t missionEnd = _Timing[TIM_MISSION_END];
  std::memset(_Timing, 0, sizeof _Timing);
  _Timing[TIM_TICK_START] = _Timing[TIM_PREV_TICK_START] = start;
  _Timing[TIM_MISSION_START] = _Timing[TIM_MISSION_TIME] = missionStart;
  _Timing[TIM_MISSION_END] = missionEnd;
  g.workTotal = g.elapsedTotal = 0;
  // Starts above any real rate so that the first full second replaces it.
  g_fps.min = 100000.0f;
  g_fps.max = 0.0f;
  g.startCountdown = 0;
  spotAllUnits();
}

void gatherSecond() {
  const uint32_t freq = counterFrequency();
  const int64_t elapsed = static_cast<uint32_t>(_Timing[TIM_ELAPSED_SECOND]);
  // Nothing is worked out until more than one second of ticks has been summed. The sum is read as
  // unsigned, as the counter deltas are.
  if (elapsed <= freq) return;
  // The true length is divided out because a gathered second runs slightly over: 61 ticks in 1.02
  // seconds give about 59.8.
  const float fps = static_cast<float>(static_cast<double>(_Timing[TIM_TICKS_SECOND]) * freq / elapsed);
  setTimingFloat(TIM_TICKS_PER_SECOND, fps);
  // After 256 stored seconds the average, minimum and maximum stay as they are along with the
  // list.
  if (g_fps.count < 256) {
    g_fps.perSecond[g_fps.count++] = fps;
    if (g.elapsedTotal > 0)
      g_fps.average = static_cast<float>(static_cast<double>(_Timing[TIM_TICKS_TOTAL]) * freq / g.elapsedTotal);
    if (fps < g_fps.min) g_fps.min = fps;
    if (fps > g_fps.max) g_fps.max = fps;
  }
  setTimingFloat(TIM_WORK_PERCENT,
                 static_cast<float>(static_cast<double>(static_cast<uint32_t>(_Timing[TIM_WORK_SECOND])) * 100.0 / elapsed));
  _Timing[TIM_WORK_SECOND] = _Timing[TIM_ELAPSED_SECOND] = _Timing[TIM_TICKS_SECOND] = 0;
  if (_mg.OverlayMode == 3) ClearMapOverlay(&MapOverlay);
}

void accountWorkTime() {
  const uint32_t now = static_cast<uint32_t>(plat::perfCounter());
  // Unsigned subtraction on the low 32 bits stays right when the counter wraps: a start of
  // 0xFFFFFFF0 and an end of 0x10 give 32.
  const uint32_t work = now - static_cast<uint32_t>(_Timing[TIM_TICK_START]);
  const uint32_t delta = static_cast<uint32_t>(_Timing[TIM_DELTA]);
  g.workTotal += work;
  g.elapsedTotal += delta;
  // Readers of _Timing get a copy held at INT32_MAX, while rates are computed from the wide
  // totals.
  _Timing[TIM_WORK_TOTAL] = saturate(g.workTotal);
  _Timing[TIM_ELAPSED_TOTAL] = saturate(g.elapsedTotal);
  _Timing[TIM_WORK_LAST] = static_cast<int32_t>(work);
  _Timing[TIM_WORK_SECOND] = saturate(static_cast<uint32_t>(_Timing[TIM_WORK_SECOND]) + int64_t{work});
  _Timing[TIM_ELAPSED_SECOND] = saturate(static_cast<uint32_t>(_Timing[TIM_ELAPSED_SECOND]) + int64_t{delta});
  _Timing[TIM_TICKS_SECOND] += 1;
  _Timing[TIM_TICKS_TOTAL] += 1;
  _Timing[TIM_PREV_TICK_START] = _Timing[TIM_TICK_START];
}

void advanceMissionTime() {
  const uint64_t scale = _mg.TimeScale > 0 ? static_cast<uint64_t>(_mg.TimeScale) : 0;
  // TimeScale is a percentage, so times 10 it gives 1000 milliseconds per second at 100. A delta
  // of one fiftieth of the frequency then adds 20. The product is formed in 64 bits because it can
  // exceed 32.
  const uint32_t ms =
      static_cast<uint32_t>(static_cast<uint64_t>(static_cast<uint32_t>(_Timing[TIM_DELTA])) * scale * 10 / counterFrequency());
  if (_GameType == GAME_CLIENT) {
    _Timing[TIM_SINCE_SYNC] += static_cast<int32_t>(ms);
    const int32_t synced = _Timing[TIM_HOST_TIME_AT_SYNC] + _Timing[TIM_SINCE_SYNC];
    // A client follows the host's time at the last sync plus its own time since, but never steps
    // back. At 5000 with a synced value of 4990 it waits at 5000 until the sum passes it.
    if (synced > _Timing[TIM_MISSION_TIME]) _Timing[TIM_MISSION_TIME] = synced;
  } else {
    _Timing[TIM_MISSION_TIME] += static_cast<int32_t>(ms);
  }
}

void writeFrameRateFile() {
  char path[512];
  if (!DataFilePath(35, "fps.txt", path, sizeof path)) return;
  FILE* f = myOpen(path, "wt");
  if (!f) return;
  std::fprintf(f, "%.2f Brannoch %s\n", g_fps.average, _mg.VersionText);
  std::fprintf(f, "%d Min\n", static_cast<int>(g_fps.min));
  std::fprintf(f, "%d Max\n", static_cast<int>(g_fps.max));
  // Seconds are numbered from 1, while the list starts at 0.
  for (int n = 0; n < g_fps.count; ++n) std::fprintf(f, "%d second %d\n", static_cast<int>(g_fps.perSecond[n]), n + 1);
  std::fclose(f);
}

void logNetTraffic() {
  // Counted from the end of the start wait, where startTickCount is taken, so time spent waiting
  // for players does not lower the rates.
  const int64_t seconds = (plat::tickCount() - g.startTickCount) / 1000;
  int64_t sent = 0, received = 0;
  for (int i = 0; i < NET_MESSAGE_TYPES; ++i) sent += NetTrafficCount.sent[i], received += NetTrafficCount.received[i];
  AddStringToLog("Time: %d seconds", static_cast<int>(seconds));
  AddStringToLog("%lld Bytes sent, %lld Bytes received", static_cast<long long>(sent), static_cast<long long>(received));
  AddStringToLog("%lld Bytes/sec sent, %lld Bytes/sec received", static_cast<long long>(BytesPerSecond(sent, seconds)),
                 static_cast<long long>(BytesPerSecond(received, seconds)));
  for (int i = 0; i < NET_MESSAGE_TYPES; ++i)
    AddStringToLog("ID:%s (%d)  %lld Bytes sent, %lld Bytes received", kNetMessageNames[i], i,
                   static_cast<long long>(NetTrafficCount.sent[i]), static_cast<long long>(NetTrafficCount.received[i]));
}

}  // namespace

void* EngineHitBox(int objectType) {
  // Returns null for a type outside the object table as well as when the engine offers no such
  // function, so callers need one test.
  if (!g.getHitBox || objectType < 0 || objectType >= MAXOBJECT) return nullptr;
  return g.getHitBox(objectType);
}

// ---------------------------------------------------------------- helpers with tests

AIOptions ParseAIOptions(const char* commandLine) {
  AIOptions o;
  std::string line = commandLine ? commandLine : "";
  // Lower case makes the switches match in any spelling, so "-VariationB" and "-variationb" are
  // the same.
  lowerInPlace(line);
  size_t at = line.find_first_not_of(" \t");
  // An empty or blank line gives npos here and skips the loop, leaving the defaults.
  at = line.find_first_of(" \t", at);  // the first word is the scenario
  while (at != std::string::npos) {
    const size_t begin = line.find_first_not_of(" \t", at);
    if (begin == std::string::npos) break;
    at = line.find_first_of(" \t", begin);
    const std::string_view word(line.data() + begin, (at == std::string::npos ? line.size() : at) - begin);
    // Only whole words match and unknown ones are ignored. Of two nation, variation or replay
    // words the later wins: "map -us -german" gives nation 0.
    if (word == "-german") o.nation = 0;
    else if (word == "-us") o.nation = 1;
    else if (word == "-record") o.replayMode = 1;
    else if (word == "-play") o.replayMode = 2;
    else if (word == "-variationa") o.variation = 0;
    else if (word == "-variationb") o.variation = 1;
    else if (word == "-variationc") o.variation = 2;
    else if (word == "-server" || word == "-client" || word == "-multi") o.network = true;
    else if (word == "-single") o.single = true;
  }
  return o;
}

// Later tests override earlier ones, so a replay mode beats -single, which beats the network
// words. "-multi -record" gives GAME_RECORDING.
int GameTypeFor(const AIOptions& o) {
  int type = GAME_SINGLE;
  if (o.network) type = GAME_NETWORK;
  if (o.single) type = GAME_SINGLE;
  if (o.replayMode == 1) type = GAME_RECORDING;
  if (o.replayMode == 2) type = GAME_PLAYBACK;
  return type;
}

// The tables run backwards through the turn: entry 512 stands for three quarters of it, so its
// sine is -1 and is stored as -32767. The half in each factor is cut by the cast, so 1 becomes
// 32767 or 127 and does not overflow.
void FillTrigTables(MYGLOBS* m) {
  const float turn = 6.2831855f;
  const float stepFactor = 1.0f / 2048.0f;
  for (int i = 0; i < 2048; ++i) {
    const float a = turn - static_cast<float>(i) * turn * stepFactor;
    const float s = std::sin(a), c = std::cos(a);
    m->SinTab[i] = static_cast<int16_t>(s * 32767.5f);
    m->CosTab[i] = static_cast<int16_t>(c * 32767.5f);
    m->SinTabB[i] = static_cast<int8_t>(s * 127.5f);
    m->CosTabB[i] = static_cast<int8_t>(c * 127.5f);
  }
}

void ActivateUnit(TUnit* unit) {
  // All bits set is the mark for no waypoint, which stepUnit tests as 0xFFFF.
  std::memset(unit->CurrentWP, 0xFF, sizeof unit->CurrentWP);
  std::memset(unit->FirstWP, 0xFF, sizeof unit->FirstWP);
  std::memset(unit->LastWP, 0xFF, sizeof unit->LastWP);
  unit->LogState = unit->LogPrevState = unit->LogRequest = -1;
  // Activation comes right after a unit was placed and switched on, perhaps
  // by another unit's step.
  RefreshUnitCollisionCopy(unit);
  if (unit->State != 1) return;
  std::memset(unit->PrevLoadedAmmo, 0xFF, sizeof unit->PrevLoadedAmmo);
  const int self = UnitIndex(unit);
  for (int j = 0; j < MAXUNIT; ++j) {
    const TUnit& other = _Unit[j];
    // A unit that is not in state 1 never counts as an enemy, whatever its side.
    const bool enemies = other.State == 1 && _NatSide[unit->Nation & 1] != _NatSide[other.Nation & 1];
    // Bit 0x20 is set for pairs that are not enemies and cleared for enemies; the other bits are
    // kept. Both directions are written because the other unit may have been activated earlier,
    // when this one was still inactive.
    for (int32_t* cell : {&_SpottingMatrix[self][j], &_SpottingMatrix[j][self]})
      *cell = enemies ? (*cell & ~0x20) : (*cell | 0x20);
  }
  CreateUnitSymbols(unit);
  // A random start puts the units at different points in their periods, so their period flags do
  // not all rise in the same tick.
  unit->RunningTime = RandomIntMod(6000);
}

void ClampUnitPositions() {
  if (!_Unit) return;
  // Keeps units two tiles from each border. On a map 512 tiles wide, x stays between tile 2 and
  // tile 510.
  const int32_t maxX = (_mg.MapWidth - 2) * 65536, maxY = (_mg.MapHeight - 2) * 65536;
  for (int i = 0; i < MAXUNIT; ++i) {
    TUnit& u = _Unit[i];
    if (u.PosX < 2 * 65536) u.PosX = 2 * 65536;
    if (u.PosX > maxX) u.PosX = maxX;
    if (u.PosY < 2 * 65536) u.PosY = 2 * 65536;
    if (u.PosY > maxY) u.PosY = maxY;
  }
}

// Raises a flag when the running time enters a new period; whoever uses the flag clears it. With a
// period of 100, going from 95 to 205 moves the quotient from 0 to 2 and still raises it just
// once.
void UpdatePeriodTimers(TUnit* unit, int32_t step) {
  unit->RunningTime += step;
  const uint32_t running = static_cast<uint32_t>(unit->RunningTime);
  for (int k = 0; k < PERIODS; ++k) {
    const int32_t q = static_cast<int32_t>(running / kPeriodLength[k]);
    if (q == unit->PeriodQuotient[k]) continue;
    unit->PeriodQuotient[k] = q;
    unit->PeriodFlags[k] = 1;
  }
}

// Works on a sixteenth of the map per tick, chosen by the tick total: it sets the top bit in one
// slice and empties the next. Each cell is thus emptied once in 16 ticks.
void AgeSmokeMap() {
  uint32_t* smoke = _mg.lpSmokeMap;
  if (!smoke || _mg.MapWidth <= 0 || _mg.MapHeight <= 0) return;
  const int64_t n = static_cast<int64_t>(_mg.MapWidth) * _mg.MapHeight;
  const int64_t s = static_cast<uint32_t>(_Timing[TIM_TICKS_TOTAL]) % 16;
  // Multiplying before dividing makes the slices meet without gaps even when the cell count is not
  // a multiple of 16.
  for (int64_t i = s * n / 16; i < (s + 1) * n / 16; ++i) smoke[i] |= 0x80000000u;
  const int64_t next = (s + 1) % 16;
  for (int64_t i = next * n / 16; i < (next + 1) * n / 16; ++i) smoke[i] = 0;
}

// Gives the step in 1024ths of a second, cut to a whole number: a fiftieth of a second is 20. The
// cap at half a second limits it to 512, and a frequency of 0 gives no step.
int32_t RawTimeStep(uint32_t delta, uint32_t frequency) {
  if (frequency == 0) return 0;
  if (delta > frequency / 2) delta = frequency / 2;
  return static_cast<int32_t>(static_cast<uint64_t>(delta) * 1024 / frequency);
}

int StartCountdown() { return g.startCountdown; }
const FrameRateStats& FrameRates() { return g_fps; }

// A run shorter than one second divides by 1, so the rate is then the total itself.
int64_t BytesPerSecond(int64_t total, int64_t seconds) { return total / (seconds > 0 ? seconds : 1); }

// ---------------------------------------------------------------- exports

int ValidateStructSize(const int* sizes) {
  if (!sizes) return 0;
  bool mismatch = false;
  for (const auto& c : kSizeChecks) {
    if (sizes[c.index] == c.expected) continue;
    // The loop goes on after a mismatch so that every wrong size is in the log before the process
    // ends.
    _AddToLog(0, "Wrong structsize", c.text, c.expected, sizes[c.index]);
    mismatch = true;
  }
  if (mismatch) plat::exitProcess(1);  // a caller waiting on the process sees the failure
  return 1;
}
// The alias attribute names its target by symbol, so the function must be defined in this file
// under exactly that unmangled name.
int _ValidateStructSize(const int*) AI_ALIAS(ValidateStructSize);

int InitAI(const char* scenario, const char* languageBase, const char* renderer, int selfTest) {
  char name[256];
  std::snprintf(name, sizeof name, "%s", renderer ? renderer : "");
  // The one name is replaced by the other before anything is loaded, so both count as vxscen.dll
  // in the tests that follow.
  if (!strcasecmp(name, "vxobj.dll")) std::snprintf(name, sizeof name, "%s", "vxscen.dll");
  g.rendererIsVxscen = !strcasecmp(name, "vxscen.dll");

  _AddToLog(2, "InitAI", nullptr);
  AddStringToLog("Scenario: %s", scenario ? scenario : "");
  AddStringToLog("Renderer: %s", name);
  bindEngine(name);

  // The map size is read at once, so it must already stand in _mg when InitAI is called.
  _mg.MapMaxX = (_mg.MapWidth - 1) * 65536;
  _mg.MapMaxY = (_mg.MapHeight - 1) * 65536;

  // The command line arrives in the BriefMapFile field. The extra byte ends the text even when the
  // field is filled to its last character.
  char commandLine[sizeof _mg.BriefMapFile + 1];
  std::memcpy(commandLine, _mg.BriefMapFile, sizeof _mg.BriefMapFile);
  commandLine[sizeof _mg.BriefMapFile] = 0;
  AddStringToLog("CommandLine: %s", commandLine);
  const AIOptions options = ParseAIOptions(commandLine);
  g.replayMode = options.replayMode;
  ResetReplay();
  if (g.replayMode == 2) LoadReplayFile(kReplayFileName);
  SetShotObserver(onShotBooked);
  if (options.nation < 0) _AddToLog(0, "InitAI", "Specify nationality (-german || -us)");
  if (options.variation < 0)
    _AddToLog(0, "InitAI", "Specify variation (-VariationA || -VariationB || -VariationC)");
  InitPlatoonStateNames();

  LoadAISettings();
  // Stands after LoadAISettings so that the loaded value cannot undo it.
  if (selfTest || g.rendererIsVxscen) _ai.NoTankReplace = 1;

  _GameType = GameTypeFor(options);
  AddStringToLog("%s", (_GameType & GAME_NETWORK) ? "MultiPlayer" : "Single Player");
  _ai.DebugLibInUse = g.rendererIsVxscen ? 1 : 0;
  if (isNetworkGame()) startNetworkGame();
  // Tested afresh because startNetworkGame may have fallen back to single play.
  if (!isNetworkGame()) _mg.MultiPlayerNoSpotting = 0;

  // Needs the final game type, since the banner names the side.
  buildBanner();
  InitIndexStack(&OccupancyPageStack, 255, 1);
  std::memset(&_GameMessages, 0, sizeof _GameMessages);
  for (int i = 0; i < 4; ++i) _mg.VDSwitch[i] = 1;

  AllocPathMeshes();
  // Checks this library's own records against the fixed sizes; a mismatch ends the process before
  // the scenario is loaded.
  ValidateStructSize(kOwnSizes);
  InitMapOverlay(&MapOverlay, _mg.MapWidth * 4, _mg.MapHeight * 4);
  FillTrigTables(&_mg);
  _mg.TimeScale = 100;
  LoadFormationPos("Formation.ini", FormationPos);
  InitCSV();
  LoadHitTableCSV();
  InitAIWayPoints(MAXAIWAYPOINT);
  InitMotion();
  InitAngleTable();
  _mg.CounterFrequency = static_cast<uint32_t>(plat::kPerfFrequency);

  // Without its scenario the game cannot start; the engine is told by the exit code.
  if (!LoadSCNFile(scenario, _GameType, options.nation, options.variation)) {
    _AddToLog(0, "InitAI", "Scenario %s could not be loaded", scenario ? scenario : "");
    plat::exitProcess(1);
  }
  InitLoadedInfantry();
  _AddToLog(2, "Server Join", "done");
  InitScanScenario();
  if (isNetworkGame()) {
    LoadMultiPlayerSCN("Multi.ini");
    int v = _mg.NetSendPeriod;
    // Limits the period to 10 to 40, which gives delays of 250 to 1000 in steps of 1024 per
    // second. A period of 20 gives 500, about half a second.
    v = v < 10 ? 10 : v > 40 ? 40 : v;
    NetMinDelay = _ai.MaxDelay = 25 * v;
  }
  InitPlayerPlatoon(_GameType, options.nation, selfTest);
  // Taken from the chosen platoon, so it has to follow InitPlayerPlatoon; the goal texts are later
  // built for this nation.
  if (_Platoon && _PlayerPlatoon >= 0 && _PlayerPlatoon < MAXPLATOON) _PlayerNat = _Platoon[_PlayerPlatoon].Nation;
  AddStringToLog("Player (Index,Nationality): %d, %d", _PlayerPlatoon, _PlayerNat);
  readRealismSwitches();
  applyExperienceOffsets();
  InitUnitControlBytes();
  LoadCampaignINI();
  LoadAmmoInit();
  LogPlayerPlatoon();
  LoadLanguage(scenario, languageBase, GetLanguage());
  // Must come before the units are activated, because activation sets and clears single bits in
  // this matrix.
  InitSpottingMatrix();
  ResetCombatScripts();
  if (_Platoon && _CombatScript)
    for (int p = 0; p < MAXPLATOON; ++p) InitAlwaysScripts(&_Platoon[p]);
  FormationSpacing = 1.0f;
  ResetOrders();
  if (_Platoon && _Unit)
    for (int p = 0; p < MAXPLATOON; ++p) InitColumnTrail(&_Platoon[p]);
  if (_ai.DebugLibInUse) loadDebugLibrary();
  BuildRoadMesh(RoadMesh);
  ResetAreaScan();
  UpdateAreaOccupants(MAXAREA);
  BuildMissionGoalTexts(_PlayerNat);
  InitMissionGoals();
  if (_Unit)
    for (int i = 0; i < MAXUNIT; ++i) ActivateUnit(&_Unit[i]);
  // Arms the delayed start that MainLoopAI counts down.
  g.startCountdown = kStartCountdown;
  preparePlayerPlatoon();
  _mg.SightRange = kSightRange;
  resetProfile();
  // The damage time table was read with HitTable.CSV.
  InitWeather();
  std::memcpy(g.crewDamageKinds, kCrewDamageKinds, sizeof kCrewDamageKinds);
  _AddToLog(2, "InitAI done", nullptr);
  ClampUnitPositions();
  _mg.MultiPlayerGoalSent = 0;
  return 1;
}
int _InitAI(const char*, const char*, const char*, int) AI_ALIAS(InitAI);

// Runs one frame and returns 1 on every path, so the result does not tell a countdown call, a
// switched-off AI or a finished replay from a full tick.
int MainLoopAI(int) {
  if (g.startCountdown >= 2) {
    --g.startCountdown;
    return 1;
  }
  const bool firstFullTick = g.startCountdown == 1;
  if (firstFullTick) {
    // All units spot once before the network wait and the first step; firstFullTickReset repeats
    // the pass at the end of this tick.
    spotAllUnits();
    if (isNetworkGame()) {
      SaveMultiPlayerState();
      waitForAIReady();
      g.startTickCount = plat::tickCount();
    }
  }
  ProfileFrameStart(&Profile);

  const uint32_t freq = counterFrequency();
  _Timing[TIM_TICK_START] = static_cast<int32_t>(static_cast<uint32_t>(plat::perfCounter()));
  uint32_t delta = static_cast<uint32_t>(_Timing[TIM_TICK_START]) - static_cast<uint32_t>(_Timing[TIM_PREV_TICK_START]);
  // After a long stall the game moves on by half a second at most, instead of making one huge
  // step.
  if (delta > freq / 2) delta = freq / 2;
  _Timing[TIM_DELTA] = static_cast<int32_t>(delta);
  const int32_t rawStep = RawTimeStep(delta, freq);
  if (isNetworkGame()) updateNetSendTiming(rawStep);
  const int64_t scale = _mg.TimeScale > 0 ? _mg.TimeScale : 0;
  // TimeScale 100 keeps the raw step and 200 doubles it, so 20 becomes 40. A scale of 0 or below
  // gives a step of 0.
  const int32_t step = static_cast<int32_t>(rawStep * scale / 100);
  _Timing[TIM_STEP] = step;
  // Stored before the DisableAI return so that the time spent switched off does not pile up into
  // the first step afterwards.
  _Timing[TIM_PREV_TICK_START] = _Timing[TIM_TICK_START];
  if (_ai.DisableAI) return 1;

  if (_Unit)
    for (int i = 0; i < MAXUNIT; ++i)
      if (_Unit[i].State == 1) UpdatePeriodTimers(&_Unit[i], step);
  UpdateAreaOccupants(5);
  if (_GameType == GAME_PLAYBACK) {
    // Playback takes the place of stepping the units, and MoveUnits is left out further down as
    // well. A true result means the recording has ended.
    if (PlayReplayFrame(_Timing[TIM_MISSION_TIME])) {
      _AddToLog(2, "PlayReplayFrame", "end of the replay");
      if (g.quitGame) g.quitGame(0);
      return 1;
    }
  } else {
    ProfileStart(&Profile, 0);
    if (isNetworkGame()) {
      // Messages are taken in before any unit steps, so this tick already works with what they
      // brought.
      ReceiveNetMessages(&NetMessageRings);
      hostTimeSync();
    }
    if (_Unit) {
      // The gunners of all locally decided units are updated in a pass of their own, before the
      // first unit steps.
      for (int i = 0; i < MAXUNIT; ++i)
        if (_Unit[i].State == 1 && !(_Unit[i].ControlFlags & 2)) UpdateAIGunner(&_Unit[i]);
      BeginUnitCollisionCopy();
      for (int i = 0; i < MAXUNIT; ++i) {
        // The next unit's part table is on its way while this one steps.
        if (i + 1 < MAXUNIT) PrefetchDamageParts(&_Unit[i + 1]);
        stepUnit(i, step);
        // The copy is renewed straight after each step, between the begin and end calls, so units
        // stepped later meet this one as it now is.
        RefreshUnitCollisionCopy(&_Unit[i]);
      }
      EndUnitCollisionCopy();
    }
    if (isNetworkGame()) {
      // Impacts collected while the units stepped go out together, ahead of the flush that closes
      // the tick's messages.
      if (_LocalImpact.Count) SendImpactMsg();
      FlushNetMessages();
    }
    AgeSmokeMap();
    ProfileStop(&Profile, 0);
    UpdateSmokeMarks();
    if (!isNetworkGame()) runGlobalScript();
  }

  accountWorkTime();
  // The first full tick may hold a long network wait, so its figures are thrown away instead of
  // being counted as a second.
  if (firstFullTick) firstFullTickReset();
  else gatherSecond();
  advanceMissionTime();
  UpdateWayPointStats();
  if (_GameType != GAME_PLAYBACK) MoveUnits();
  if (isNetworkGame()) {
    CheckMultiPlayerGoals();
    UpdateNetTimeouts();
  } else {
    CheckMissionGoals();
  }
  RefreshMapOverlay(_mg.OverlayMode);
  UpdateWeather();
  if (_ai.DebugLibInUse) {
    // The debug library's sight-map and fire-position requests.
    if (g.interfaceLoop) g.interfaceLoop();
  }
  // Repeated after MoveUnits, which may have carried a unit into the border margin.
  ClampUnitPositions();
  ProfileFrameEnd(&Profile);
  if (_ai.CheckWaypoints) CheckWaypoints();
  // Recorded last, after the moves and the clamping, so the frame holds the positions the tick
  // ended with.
  if (g.replayMode == 1) RecordReplayFrame();
  return 1;
}
int _MainLoopAI(int) AI_ALIAS(MainLoopAI);

int ShutDownAI() {
  // Has to run while the frame rates still exist, as they are cleared near the end.
  if (_GameType == GAME_PLAYBACK) writeFrameRateFile();
  ShutDownScanScenario();
  ShutDownAIWayPoints();
  ShutDownMotion();
  ShutDownCSV();
  ShutDownLanguage();
  ShutDownMissionGoals();
  FreeIndexStack(&OccupancyPageStack);
  FreeAllocsOfMemID(MEMID_DEBUGLIB);
  FreePathMeshes();
  ShutDownMapOverlay(&MapOverlay);
  if (_ai.DebugLibInUse) {
    ShutDownVectorDisplay(AIDisplay());
    ShutDownRenderGroundMap();
    // The library's own shutdown must be called before the module is freed, since the pointer
    // leads into it.
    if (g.shutDownInterface) g.shutDownInterface();
    plat::moduleFree(g.debugLib);
  }
  plat::moduleFree(g.engine);
  ShutDownSCNFile();
  if (isNetworkGame()) {
    _DestroyDPBR();
    FreeMultiPlayerState();
    // The log comes before ResetNetMessages and before g is cleared, because it needs the byte
    // counts and the start time.
    logNetTraffic();
    ResetNetMessages();
  }
  ResetReplay();
  SetShotObserver(nullptr);
  g_fps = FrameRateStats{};
  // Comes after both modules are freed and the traffic is logged, as those steps still read
  // handles and times from g.
  g = AIState{};
  CurrentUnit = nullptr;
  CurrentUnitType = nullptr;
  CurrentPlatoon = nullptr;
  _AIStatus.SyncPlayerBound = _AIStatus.InitInterfaceBound = 0;
  return 1;
}
int _ShutDownAI() AI_ALIAS(ShutDownAI);
