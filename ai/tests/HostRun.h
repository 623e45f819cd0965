// A deterministic run of the AI library in the engine's place: a private
// install, the fixture landscape shared before InitAI, a counter that steps
// 1/30 s a frame, one seed for the random tables and rand15, per-unit hit
// boxes and orientation written each frame, and the game-message ring
// drained each frame into a transcript.
#pragma once

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ai/SarvathAI.h"
#include "ai/tests/FixtureLandscape.h"

namespace hostrun {

namespace fs = std::filesystem;

inline int64_t g_counter = 0;
inline int64_t counterSource() { return g_counter; }
constexpr int64_t kFrame = plat::kPerfFrequency / 30;

inline std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Install {
  fs::path root;
  explicit Install(const char* dataDir) {
    char tmpl[] = "/tmp/ai_runXXXXXX";
    root = ::mkdtemp(tmpl);
    fs::copy(fs::path(dataDir) / "target", root / "target", fs::copy_options::recursive);
    fs::copy(fs::path(dataDir) / "source", root / "source", fs::copy_options::recursive);
    setenv("BRANNOCH_REGISTRY", (root / "reg.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Target", (root / "target").c_str());
    plat::registryWrite(plat::kInstallKey, "Source", (root / "source").c_str());
    plat::registryWrite(plat::kInstallKey, "Language", "0");
  }
  ~Install() {
    unsetenv("BRANNOCH_REGISTRY");
    fs::remove_all(root);
  }
  std::string log() const { return readText(root / "target" / "DATA" / "OstrelLog.txt"); }
};

// Starts the demo ("Demo -german -variationa -single") in this process, as
// the engine would on the fixture landscape: the tracer logs into the
// install's data folder and the landscape is shared before InitAI.
inline int startDemoInProcess(const Install& install, FixtureLandscape& land) {
  InitAllocTracer((install.root / "target" / "DATA").c_str());
  land.share(_mg, _vxfObject);
  const char* line = "Demo -german -variationa -single";
  std::snprintf(_mg.ScenarioName, sizeof _mg.ScenarioName, "%s", line);
  std::snprintf(_mg.BriefMapFile, sizeof _mg.BriefMapFile, "%s", line);
  return InitAI("Demo", "Global", "VXOBJ.DLL", 0);
}

// The engine's vehicle simulation as far as the AI sees it. Each frame it
// fires every gun slot that is aimed (state 4), whose laying time ran out and
// whose gun is loaded: the slot becomes 6 and its aim word 0. A unit out of
// play fires nothing. A shot at a unit is reported with _ShotHit and, when
// the aim flag says it hits, damages the target: penetration at range against
// the target's effective armour (its front plate when the library's figure is
// out of reach) puts counter 3 on the next part of a fixed sequence, else
// counter 1, and ObjectHit follows. It also writes what the
// engine keeps in each unit: the hit box and the orientation floats.
struct FixtureVehicles {
  int shots = 0, hits = 0, penetrations = 0;
  static constexpr int kHitParts[8] = {6, 14, 9, 20, 7, 24, 11, 22};
  int partCursor = 0;
  static int penetrationAt(const AMMOCSV& a, int metres) {
    static constexpr int kRanges[5] = {100, 500, 1000, 1500, 2000};
    if (metres > a.Range) return 0;
    if (metres < 100) return a.Penetration[0];
    if (metres >= 2000) return a.Penetration[4];
    int i = 0;
    while (metres >= kRanges[i + 1]) ++i;
    return a.Penetration[i] + (a.Penetration[i + 1] - a.Penetration[i]) * (metres - kRanges[i]) / (kRanges[i + 1] - kRanges[i]);
  }
  float (*effectiveArmour)(int shooter, int target, int zone) = nullptr;
  using ShotHitFn = int (*)(int, int);
  using ObjectHitFn = int (*)(int, OBJECTHIT*);
  void shellHits(TUnit* u, int shooter, int slot, int target, ShotHitFn shotHit, ObjectHitFn objectHit) {
    TUnit& s = u[shooter];
    TUnit& t = u[target];
    if (shotHit) shotHit(target, shooter);
    if (!s.AimFlag[slot] || t.State == 0) return;
    const int kind = s.LoadedAmmo[slot];
    const AMMOCSV* ammo = kind >= 0 && kind < 6 ? s.Ammo[slot][kind].get() : nullptr;
    if (!ammo) return;
    ++hits;
    const double dx = (t.PosX - s.PosX) / 6553.6, dy = (t.PosY - s.PosY) / 6553.6;
    const int metres = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    // The library's effective armour where the engine has it, else the front plate.
    const float armour = effectiveArmour ? effectiveArmour(shooter, target, 0) : t.Type ? t.Type->ArmourBase[0] : 0.0f;
    const bool through = penetrationAt(*ammo, metres) > armour;
    const int part = kHitParts[partCursor++ % 8];
    const int counter = through ? 3 : 1;
    penetrations += through;
    uint32_t& w = t.PendingDamage[part / 16];
    w |= static_cast<uint32_t>(counter) << (2 * (part % 16));
    OBJECTHIT hit{};
    hit.Gun = s.Gun[slot];
    hit.Ammo = const_cast<AMMOCSV*>(ammo);
    hit.Kind = 1;
    hit.Shooter = static_cast<int8_t>(shooter);
    if (objectHit) objectHit(target, &hit);
  }
  // Returns the number of shots of this frame.
  int fire(TUnit* u, ShotHitFn shotHit, ObjectHitFn objectHit) {
    const int before = shots;
    for (int i = 0; u && i < MAXUNIT; ++i) {
      if (u[i].State == 0) continue;
      for (int s = 0; s < UNIT_GUN_SLOTS; ++s) {
        if (u[i].SlotState[s] != 4 || u[i].AimTimer[s] > 0 || u[i].LoadTime[s] > 0 || !u[i].Loaded[s]) continue;
        const int32_t aim = u[i].AimWord[s];
        u[i].SlotState[s] = 6;
        u[i].AimWord[s] = 0;
        ++shots;
        if (aim < 0 && (aim & 0xFF) < MAXUNIT) shellHits(u, i, s, aim & 0xFF, shotHit, objectHit);
      }
    }
    return shots - before;
  }
  // The engine's unit mask of each player-platoon unit: every other-side unit
  // whose marker it shows, that is, spotted (bit 0).
  static void selectSpotted(TUnit* u, const int32_t (*spotting)[MAXUNIT]) {
    for (int i = 0; u && i < MAXUNIT; ++i) {
      if (!u[i].PlayerPlatoonMember) continue;
      u[i].SelectedMask[0] = u[i].SelectedMask[1] = 0;
      for (int j = 0; j < MAXUNIT; ++j)
        if (u[j].State && (spotting[i][j] & 0x21) == 1) u[i].SelectedMask[j / 32] |= 1u << (j % 32);
    }
  }
  void writeUnits(TUnit* u, THitBox* hitBoxes) {
    if (!u) return;
    for (int i = 0; i < MAXUNIT; ++i) {
      if (u[i].State == 0) continue;
      THitBox& box = hitBoxes[i];
      box.CentreX = box.CentreY = 0;
      box.LowHeight = 0;
      box.HighHeight = 2 << 11;
      for (int k = 0; k < 4; ++k) {
        box.CornerX[k] = (k == 0 || k == 3 ? -1 : 1) << 10;
        box.CornerY[k] = (k < 2 ? -1 : 1) << 11;
      }
      u[i].HitBox = &box;
      const double a = u[i].Heading * (2.0 * M_PI / 65536.0);
      const int cx = u[i].PosX >> 16, cy = u[i].PosY >> 16;
      const int ax = cx + static_cast<int>(std::lround(std::sin(a))), ay = cy - static_cast<int>(std::lround(std::cos(a)));
      const double rise = (FixtureLandscape::heightLevelAt(ax, ay) - FixtureLandscape::heightLevelAt(cx, cy)) / 16.0;
      const float pitch = static_cast<float>(rise > 1 ? 1 : rise < -1 ? -1 : rise);
      float (&m)[4][4] = u[i].ActorMatrix;
      std::memset(m, 0, sizeof m);
      m[0][0] = static_cast<float>(std::cos(a));
      m[0][2] = static_cast<float>(std::sin(a));
      m[1][1] = 1.0f;
      m[2][0] = static_cast<float>(-std::sin(a));
      m[2][1] = -pitch;
      m[2][2] = static_cast<float>(std::cos(a));
      m[3][3] = 1.0f;
    }
  }
};

// The AI library and the fixture engine loaded by name, with the entry points
// and records an engine uses.
struct Session {
  void* engine = nullptr;
  void* ai = nullptr;
  void* debug = nullptr;
  MYGLOBS* mg = nullptr;
  VXFOBJECT* objects = nullptr;
  TGameMessages* messages = nullptr;
  int32_t* timing = nullptr;
  TUnit** units = nullptr;
  TPlatoon** platoons = nullptr;
  BLOCKTABAIDATA** blockTab = nullptr;
  void (*initTracer)(const char*) = nullptr;
  void (*shutTracer)() = nullptr;
  int (*initAI)(const char*, const char*, const char*, int) = nullptr;
  int (*mainLoop)(int) = nullptr;
  int (*shutDown)() = nullptr;
  void (*initBlockTab)(int) = nullptr;
  int (*sendGameMessage)(int, int, int, int, int, int, int, int) = nullptr;
  TArtilleryStrikes* artillery = nullptr;
  void (*aiCommand)(int32_t) = nullptr;
  THitBox* hitBoxes = nullptr;  // one per unit, in the arena
  int (*shotHit)(int, int) = nullptr;
  int (*objectHit)(int, OBJECTHIT*) = nullptr;
  std::string transcript;
  int frame = 0;
  FixtureVehicles vehicles;
  int& shots = vehicles.shots;
  int& hits = vehicles.hits;
  int& penetrations = vehicles.penetrations;

  template <class T>
  T sym(const char* name) {
    return reinterpret_cast<T>(dlsym(ai, name));
  }
  Session() {
    engine = dlopen((plat::programDir() + "vxscen.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ai = plat::moduleLoad("SarvathAI.dll");
    debug = dlopen((plat::programDir() + "trialai.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!ai) return;
    mg = sym<MYGLOBS*>("_mg");
    objects = sym<VXFOBJECT*>("_vxfObject");
    messages = sym<TGameMessages*>("_GameMessages");
    timing = sym<int32_t*>("_Timing");
    units = sym<TUnit**>("_Unit");
    platoons = sym<TPlatoon**>("_Platoon");
    blockTab = sym<BLOCKTABAIDATA**>("_BlockTabAIData");
    initTracer = sym<void (*)(const char*)>("InitAllocTracer");
    shutTracer = sym<void (*)()>("ShutDownAllocTracer");
    initAI = sym<int (*)(const char*, const char*, const char*, int)>("InitAI");
    mainLoop = sym<int (*)(int)>("MainLoopAI");
    shutDown = sym<int (*)()>("ShutDownAI");
    initBlockTab = sym<void (*)(int)>("_InitBlockTab");
    sendGameMessage = sym<int (*)(int, int, int, int, int, int, int, int)>("_SendGameMessage");
    artillery = sym<TArtilleryStrikes*>("_ArtilleryStrikes");
    aiCommand = sym<void (*)(int32_t)>("_AICommand");
    shotHit = sym<int (*)(int, int)>("_ShotHit");
    objectHit = sym<int (*)(int, OBJECTHIT*)>("ObjectHit");
    hitBoxes = static_cast<THitBox*>(plat::arenaCalloc(sizeof(THitBox) * MAXUNIT));
  }
  ~Session() {
    plat::arenaFree(hitBoxes);
    for (void* h : {ai, engine, debug}) plat::moduleFree(h);
  }
  bool ready() const {
    return ai && engine && debug && mg && objects && messages && timing && units && initAI && mainLoop && shutDown &&
           initBlockTab && sendGameMessage && artillery && aiCommand && shotHit && objectHit;
  }

  // What the engine does before InitAI, then InitAI itself.
  void start(const Install& install, const FixtureLandscape& land, const char* commandLine) {
    initTracer((install.root / "target" / "DATA").c_str());
    land.share(*mg, objects);
    std::snprintf(mg->ScenarioName, sizeof mg->ScenarioName, "%.63s", commandLine);
    std::snprintf(mg->BriefMapFile, sizeof mg->BriefMapFile, "%s", commandLine);
    initAI("Demo", "Global", "VXOBJ.DLL", 0);
  }

  // The vehicle simulation's side of a frame.
  int fireGunSlots() { return vehicles.fire(*units, shotHit, objectHit); }
  void writeUnits() {
    fireGunSlots();
    vehicles.writeUnits(*units, hitBoxes);
  }

  // vxPollGameMessages: every unread entry into the transcript.
  void drainMessages() {
    TGameMessages& g = *messages;
    while (g.ReadIndex != g.WriteIndex) {
      GAMEMESSAGE& e = g.Entry[g.ReadIndex & 0xFF];
      if (e.Colour) e.Colour = ' ';
      char line[400];
      std::snprintf(line, sizeof line, "%d %d (%d,%d,%d,%d) %s\n", e.Time, e.ID, e.Param[0], e.Param[1], e.Param[2],
                    e.Param[3], reinterpret_cast<const char*>(&e.Colour));
      transcript += line;
      g.ReadIndex = (g.ReadIndex + 1) % 256;
    }
  }

  // The target of the player's next order, as vxSetOrderTarget writes it:
  // none (unit -1, x -1), a unit, or the centre of map cell (x, y).
  void setOrderTarget(int unit, int x, int y, int heading) {
    mg->OrderTarget = mg->OrderPointX = mg->OrderPointY = mg->OrderHeading = 0;
    if (unit >= 0) {
      mg->OrderTarget = static_cast<int32_t>(0x80000000u + static_cast<uint32_t>(unit));
    } else if (x != -1) {
      mg->OrderTarget = 0x40000000;
      mg->OrderPointX = x * 65536 + 0x8000;
      mg->OrderPointY = y * 65536 + 0x8000;
      mg->OrderHeading = heading >> 2;
    }
  }

  // The engine takes every pending artillery request each frame.
  void drainArtillery() {
    TArtilleryStrikes& q = *artillery;
    const int n = q.Count < 0 ? 0 : q.Count > 16 ? 16 : q.Count;
    for (int i = 0; i < n; ++i) {
      char line[160];
      std::snprintf(line, sizeof line, "artillery nation %d strike %d (%d,%d)-(%d,%d)\n", q.Nation[i], q.Strike[i],
                    q.X0[i], q.Y0[i], q.X1[i], q.Y1[i]);
      transcript += line;
    }
    q.Count = 0;
  }

  // One engine frame: the counter steps, the engine writes its unit fields,
  // the AI ticks, the engine drains the messages. A digest of the units joins
  // the transcript.
  void step() {
    g_counter += kFrame;
    writeUnits();
    mainLoop(0);
    drainMessages();
    drainArtillery();
    ++frame;
    TUnit* u = *units;
    char line[64];
    std::snprintf(line, sizeof line, "frame %d t=%d\n", frame, timing[TIM_MISSION_TIME]);
    transcript += line;
    for (int i = 0; u && i < MAXUNIT; ++i) {
      if (u[i].State == 0) continue;
      std::snprintf(line, sizeof line, " u%d s%d r%d v%.2f\n", i, u[i].State, u[i].RunningTime, u[i].GroundSpeed);
      transcript += line;
    }
  }
};

// Runs body in a child process with a fresh AI library whose random tables
// and rand15 start from seed; the child's transcript comes back.
template <class Body>
std::string runSeeded(uint32_t seed, const fs::path& transcriptFile, Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    g_counter = static_cast<int64_t>(seed) * (plat::kPerfFrequency / 1000);
    plat::setCounterSource(counterSource);
    plat::srand15(seed);
    std::string text = body();
    std::ofstream(transcriptFile, std::ios::binary) << text;
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return readText(transcriptFile);
}

}  // namespace hostrun
