// The demo battle played as the German side: the scenario on the fixture
// landscape through InitAI and MainLoopAI, in a child process with one seed,
// the test in the engine's place with the fixture vehicle simulation firing
// aimed guns and reporting hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/combat/AIGunner.h"
#include "ai/combat/Gunnery.h"
#include "ai/combat/HitReports.h"
#include "ai/command/Orders.h"
#include "ai/command/PlatoonStates.h"
#include "ai/core/MainLoopAI.h"
#include "ai/core/ProfileRandom.h"
#include "ai/tests/FixtureLandscape.h"
#include "ai/tests/HostRun.h"
#include "ai/world/BlockMaps.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Battle {
  hostrun::Install install{testsupport::demoDataDir().c_str()};
  FixtureLandscape land;
  hostrun::FixtureVehicles engine;
  THitBox* boxes = static_cast<THitBox*>(plat::arenaCalloc(sizeof(THitBox) * MAXUNIT));
  std::string transcript;
  int frame = 0;

  Battle() {
    hostrun::startDemoInProcess(install, land);
    engine.effectiveArmour = CalcEffectiveArmour;
  }
  ~Battle() {
    ShutDownAI();
    ShutDownAllocTracer();
    plat::arenaFree(boxes);
  }
  void drainMessages() {
    TGameMessages& g = _GameMessages;
    while (g.ReadIndex != g.WriteIndex) {
      GAMEMESSAGE& e = g.Entry[g.ReadIndex & 0xFF];
      char line[160];
      std::snprintf(line, sizeof line, "%d %d (%d,%d,%d,%d)\n", e.Time, e.ID, e.Param[0], e.Param[1], e.Param[2],
                    e.Param[3]);
      transcript += line;
      g.ReadIndex = (g.ReadIndex + 1) % 256;
    }
    _ArtilleryStrikes.Count = 0;
  }
  void step() {
    hostrun::g_counter += hostrun::kFrame;
    engine.fire(_Unit, _ShotHit, ObjectHit);
    engine.writeUnits(_Unit, boxes);
    hostrun::FixtureVehicles::selectSpotted(_Unit, _SpottingMatrix);
    MainLoopAI(0);
    drainMessages();
    ++frame;
  }
};

template <class Body>
std::string runBattle(uint32_t seed, Body body) {
  const fs::path file = fs::temp_directory_path() / ("ai_battle_" + std::to_string(::getpid()) + ".txt");
  std::string text = hostrun::runSeeded(seed, file, [&] {
    InitRandomTables(&RandomTables, seed);
    Battle b;
    body(b);
    return b.transcript;
  });
  fs::remove(file);
  return text;
}

// Two minutes of the demo as the German side: the spotting bits of each pair,
// the US platoon's engagement and every game message go into the transcript.
std::string openingRun(Battle& b) {
  char line[160];
  for (int i = 0; i < 3; ++i) b.step();  // the start countdown and the first full tick
  // The player's wingmen are told to fire at will.
  AICommand(5), AICommand(6), AICommand(14);
  b.drainMessages();
  for (int f = 0; f < 30 * 120; ++f) {
    b.step();
    if (f % 300 != 0) continue;
    for (int i = 0; i < MAXUNIT; ++i) {
      const TUnit& u = _Unit[i];
      if (u.State != 1) continue;
      std::snprintf(line, sizeof line, "f%d u%d state %d r1 %d r2 %d flags %x task %x at %.1f,%.1f\n", f, i, u.CurPlatoonState,
                    u.StateRequest[1], u.StateRequest[2], u.EngageFlags, u.GunTask[0].Target, u.PosX / 65536.0,
                    u.PosY / 65536.0);
      b.transcript += line;
    }
  }
  return b.transcript;
}

int countLines(const std::string& text, const std::string& key) {
  int n = 0;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) ++n;
  return n;
}

// The German player's tank spots the US tanks in the first full tick and
// reports each once; its wingmen share the sighting. The US tanks take up the
// engagement with the flags of their own engage style.
TEST(DemoBattle, TheOpeningSightingsAreReportedOnceAndTheUSTanksEngageByTheirStyle) {
  const std::string a = runBattle(4321, [](Battle& b) {
    openingRun(b);
    int us[3] = {-1, -1, -1};
    const TPlatoon& own = _Platoon[_PlayerPlatoon];
    int n = 0;
    for (int p = 0; p < MAXPLATOON; ++p)
      if (!std::strcmp(_Platoon[p].Name, "US Tanks"))
        for (int m = 0; m < _Platoon[p].UnitCnt && n < 3; ++m) us[n++] = _Platoon[p].Member[m];
    char line[160];
    for (int k = 0; k < n; ++k) {
      const TUnit& t = _Unit[us[k]];
      std::snprintf(line, sizeof line, "us%d bits %x %x flags %x request %d style %d\n", k,
                    _SpottingMatrix[own.Member[0]][us[k]], _SpottingMatrix[own.Member[1]][us[k]], t.EngageFlags,
                    t.StateRequest[1], t.EngageStyle);
      b.transcript += line;
    }
  });
  const std::string b = runBattle(4321, [](Battle& run) { openingRun(run); });
  ASSERT_NE(a, "child failed");
  EXPECT_EQ(a.substr(0, a.find("us0 bits")), b) << "one seed, one transcript";

  // Each US tank: the player's tank holds bits 0, 3 and 4 (spotted, seen once,
  // reported), the wingman bit 0 by sharing; the tank engages (slot 1 = 16)
  // with the flags of engage style 1.
  for (int k = 0; k < 3; ++k) {
    std::istringstream in(a.substr(a.find("us" + std::to_string(k) + " bits") + 8));
    unsigned playerBits = 0, wingmanBits = 0, flags = 0;
    std::string word;
    int request = 0, style = 0;
    in >> std::hex >> playerBits >> wingmanBits >> word >> flags >> std::dec >> word >> request >> word >> style;
    EXPECT_EQ(playerBits & 0x19u, 0x19u) << k;
    EXPECT_EQ(wingmanBits & 1u, 1u) << k;
    EXPECT_EQ(style, 1) << k;
    EXPECT_EQ(flags, 0x37u) << k;
    EXPECT_EQ(request, 16) << k;
  }
  // One report per sighting: three in the first tick, none later while the
  // sightings last; the wingmen see through the player's report.
  EXPECT_EQ(countLines(a, " 530 ("), 3) << a.substr(0, 2000);
  EXPECT_EQ(countLines(a, " 542 ("), 0);
}

}  // namespace

namespace {

// The battle: the US platoon sets off on its always script unseen (the
// engine's no-spotting option for the first 40 s), then both sides see. The
// behaviour set the demo gives every platoon answers "engage" only for the
// player's platoon (its reaches are a few metres); here it reaches 600 m, so
// that the German side engages too. The engine shows the markers of spotted
// units: its unit mask of each player-platoon tank holds them. Each frame the
// run notes state, request slots 1 and 2 and main-gun slot changes, and every
// unit that leaves play, with its last shooter.
constexpr int kUnseenFrames = 30 * 40;

// Once the first US tank has fallen, the player sends both wingmen after the
// next living one (orders 5, 6 and 18 on the order target).
void orderAttackOnceOneFell(Battle& b) {
  const TPlatoon* us = nullptr;
  for (int p = 0; p < MAXPLATOON; ++p)
    if (!std::strcmp(_Platoon[p].Name, "US Tanks")) us = &_Platoon[p];
  if (!us || us->UnitCnt == us->UnitCntStart) return;
  for (int m = 0; m < us->UnitCnt; ++m) {
    const int t = us->Member[m];
    if (_Unit[t].State != 1) continue;
    _mg.OrderTarget = static_cast<int32_t>(0x80000000u + static_cast<uint32_t>(t));
    AICommand(5), AICommand(6), AICommand(18);
    b.drainMessages();
    return;
  }
}

std::string battleRun(Battle& b, int frames) {
  char line[200];
  int last[MAXUNIT][5];
  for (auto& l : last) std::fill(std::begin(l), std::end(l), -9);
  int decidedFor = 0;
  int laying[MAXUNIT] = {}, longestLaying[MAXUNIT] = {};
  _mg.MultiPlayerNoSpotting = 1;
  for (int r = 0; r < 6; ++r) BehaviourSet[0].Value[0][r] = 600;
  for (int i = 0; i < 3; ++i) b.step();
  AICommand(5), AICommand(6), AICommand(14);
  for (int f = 0; f < frames; ++f) {
    if (f == kUnseenFrames) _mg.MultiPlayerNoSpotting = 0;
    if (f % 300 == 0 && _mg.MissionResult == 0) orderAttackOnceOneFell(b);
    b.step();
    if (_mg.MissionResult && ++decidedFor > 30) break;
    for (int i = 0; i < MAXUNIT; ++i) {
      const TUnit& u = _Unit[i];
      if (u.State == 0 || u.State == 5) continue;
      if (u.State != 1 && last[i][0] == 1) {
        const int cost = GetCellMoveCost(&_Unit[i == 0 ? 1 : 0], u.PosX >> 16, u.PosY >> 16);
        int damaged = 0;
        for (const auto& part : u.Part) damaged += part.PartState != 0;
        std::snprintf(line, sizeof line, "out u%d nation %d state %d shooter %d cost %d parts %d frame %d\n", i, u.Nation,
                      u.State, u.LastShooter, cost, damaged, f);
        b.transcript += line;
      }
      // The longest time any gun slot of the unit stayed laying (state 3).
      const bool lays = std::find(std::begin(u.SlotState), std::end(u.SlotState), 3) != std::end(u.SlotState);
      laying[i] = lays ? laying[i] + 1 : 0;
      longestLaying[i] = std::max(longestLaying[i], laying[i]);
      const int now[5] = {u.State, u.CurPlatoonState, u.StateRequest[1], u.StateRequest[2], u.SlotState[0]};
      if (std::equal(std::begin(now), std::end(now), last[i])) continue;
      std::copy(std::begin(now), std::end(now), last[i]);
      std::snprintf(line, sizeof line, "u%d state %d r1 %d r2 %d slot %d at %.1f,%.1f frame %d\n", i, u.CurPlatoonState,
                    u.StateRequest[1], u.StateRequest[2], u.SlotState[0], u.PosX / 65536.0, u.PosY / 65536.0, f);
      b.transcript += line;
    }
  }
  for (int i = 0; i < MAXUNIT; ++i)
    if (_Unit[i].State != 0) {
      std::snprintf(line, sizeof line, "tactic u%d flags %d laying %d\n", i, _Unit[i].EngageFlags, longestLaying[i]);
      b.transcript += line;
    }
  std::snprintf(line, sizeof line, "shots %d hits %d penetrations %d result %d end %d\n", b.engine.shots, b.engine.hits,
                b.engine.penetrations, _mg.MissionResult, _Timing[TIM_MISSION_END]);
  b.transcript += line;
  return b.transcript;
}

// The lines of text that start with key.
std::vector<std::string> linesOf(const std::string& text, const std::string& key) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line.rfind(key, 0) == 0) out.push_back(line);
  return out;
}

int fieldOf(const std::string& line, const std::string& name) {
  const size_t at = line.find(" " + name + " ");
  return at == std::string::npos ? -999 : std::atoi(line.c_str() + at + name.size() + 2);
}

TEST(DemoBattle, TheUSAdvanceIsSpottedEngagedAndBeatenBeforeTheMissionEnds) {
  constexpr int kFrames = 30 * 60 * 8;
  const std::string a = runBattle(4321, [](Battle& b) { battleRun(b, kFrames); });
  const std::string again = runBattle(4321, [](Battle& b) { battleRun(b, kFrames); });
  const std::string other = runBattle(77, [](Battle& b) { battleRun(b, kFrames); });
  ASSERT_NE(a, "child failed");
  EXPECT_EQ(a, again) << "one seed, one transcript";
  EXPECT_NE(a, other) << "another seed";

  // The US tanks (units 5 to 7) drive off west before anyone sees them.
  const auto lead = linesOf(a, "u5 ");
  ASSERT_GE(lead.size(), 2u);
  const auto xOf = [](const std::string& l) { return std::atof(l.c_str() + l.find(" at ") + 4); };
  EXPECT_LT(xOf(lead.back()), xOf(lead.front()) - 10) << lead.front() << "\n" << lead.back();
  // Spotted once each by the player's platoon: 530 from the player's tank or
  // 542 from a wingman, no second report while the sightings last.
  std::string messages;
  for (const auto& l : linesOf(a, ""))
    if (std::isdigit(static_cast<unsigned char>(l[0]))) messages += l + "\n";
  int reports = 0;
  for (const char* id : {" 530 (", " 542 ("})
    for (size_t at = messages.find(id); at != std::string::npos; at = messages.find(id, at + 1)) ++reports;
  EXPECT_EQ(reports, 3) << messages;

  // Firing at will, before the first US tank falls, the wingmen engage:
  // request slot 1 = 16 (EngageIdle), then slot 2 = 28 (ShotAlignHull), and
  // the main gun's slot goes 3 (laying) -> 4 (aimed) before the engine fires it.
  const auto out = linesOf(a, "out ");
  ASSERT_FALSE(out.empty()) << a.substr(a.size() > 4000 ? a.size() - 4000 : 0);
  const int firstFall = fieldOf(out[0], "frame");
  // The wingman that scores first engaged on its own before it; each wingman
  // engages (at will or on the attack order) before the mission is decided.
  // The main gun is laid and aimed by at least one before the first fall: the
  // other may have given its first gun task to its smoke gun.
  const int firstShooter = fieldOf(out[0], "shooter");
  bool aimed = false;
  for (int w : {1, 2}) {
    bool engagedFirst = false, engaged = false;
    int laying = 0;
    for (const auto& l : linesOf(a, "u" + std::to_string(w) + " ")) {
      const bool before = fieldOf(l, "frame") <= firstFall;
      const bool engages = fieldOf(l, "r1") == 16 && fieldOf(l, "r2") == 28;
      engaged |= engages;
      engagedFirst |= engages && before;
      if (!before) continue;
      if (fieldOf(l, "slot") == 3) laying = 1;
      if (fieldOf(l, "slot") == 4 && laying) aimed = true;
    }
    EXPECT_TRUE(engaged) << "wingman u" << w;
    if (w == firstShooter) {
      EXPECT_TRUE(engagedFirst) << "wingman u" << w;
    }
    // Halted to fire, a wingman turns onto its target: no gun of it stays
    // laying for more than ten seconds (a hull-mounted gun once did for ever).
    const auto tactic = linesOf(a, "tactic u" + std::to_string(w) + " ");
    ASSERT_EQ(tactic.size(), 1u);
    EXPECT_LT(fieldOf(tactic[0], "laying"), 30 * 10) << tactic[0];
  }
  EXPECT_TRUE(aimed);
  // The Pak engages through request slot 1, and only through it: a gun that
  // cannot move keeps bit 0x001 alone of engage style 1, so only a second gun
  // task would lead it to the shot, and the rules that give one need the
  // engine's unit mask, which the engine keeps for the player's platoon only.
  bool pak = false, pakShot = false;
  for (const auto& l : linesOf(a, "u3 ")) {
    pak |= fieldOf(l, "r1") == 16;
    pakShot |= fieldOf(l, "r2") == 28;
  }
  EXPECT_TRUE(pak);
  EXPECT_FALSE(pakShot);
  const auto pakTactic = linesOf(a, "tactic u3 ");
  ASSERT_EQ(pakTactic.size(), 1u);
  EXPECT_EQ(fieldOf(pakTactic[0], "flags"), 0x01);

  // The engine fired, hits went through, and a US tank died to a wingman: the
  // loss is announced (501, the US nation's loss id) and its wreck blocks its cell.
  const auto end = linesOf(a, "shots ");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_GE(fieldOf(" " + end[0], "hits"), 3);
  EXPECT_EQ(fieldOf(out[0], "nation"), 1);
  EXPECT_EQ(fieldOf(out[0], "state"), 3);
  const int shooter = fieldOf(out[0], "shooter");
  EXPECT_TRUE(shooter == 1 || shooter == 2) << shooter;
  EXPECT_EQ(fieldOf(out[0], "cost"), COST_OCCUPIED);
  EXPECT_GE(fieldOf(out[0], "parts"), 1);  // the hits left part states
  EXPECT_NE(messages.find(" 501 ("), std::string::npos);

  // Sent after the others, the wingmen destroy the whole platoon: nothing of
  // the US is left to lead into the Village, so the hold goal succeeds (550)
  // and with it the mission (569), long before its end.
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(fieldOf(" " + end[0], "result"), 1);
  long decided = -1;
  for (const auto& l : linesOf(messages, ""))
    if (l.find(" 569 (") != std::string::npos) decided = std::atol(l.c_str());
  EXPECT_NE(messages.find(" 550 ("), std::string::npos);
  ASSERT_GE(decided, 0);
  EXPECT_LT(decided, fieldOf(" " + end[0], "end"));
}

}  // namespace

