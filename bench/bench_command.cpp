// AI command: the decision work of one tick for 64 units in 8 platoons, each
// platoon with three scripts (no spotting, no driving): the platoon state of
// every unit, a script step of every leader, five area rescans, the mission
// goals and the weather. One core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "ai/command/Areas.h"
#include "ai/command/CombatScripts.h"
#include "ai/command/MissionGoals.h"
#include "ai/command/PlatoonStates.h"
#include "ai/command/Weather.h"
#include "ai/core/MainLoopAI.h"
#include "ai/data/ScriptVocabulary.h"
#include "ai/tests/FixtureLandscape.h"
#include "ai/tests/HostRun.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr int kPlatoons = 8;

struct CommandTick {
  std::unique_ptr<hostrun::Install> install;
  std::unique_ptr<FixtureLandscape> land;
  CommandTick() {
    install = std::make_unique<hostrun::Install>(testsupport::demoDataDir().c_str());
    land = std::make_unique<FixtureLandscape>();
    hostrun::startDemoInProcess(*install, *land);
    const Ptr32<UNITCSV> tank = _Unit[_Platoon[1].Member[0]].Type;
    _PlayerPlatoon = -1;
    for (int p = 0; p < kPlatoons; ++p) {
      TPlatoon& pl = _Platoon[p];
      std::snprintf(pl.Name, sizeof pl.Name, "B%d", p);
      pl.Nation = static_cast<int8_t>(p & 1);
      pl.UnitCnt = pl.UnitCntStart = 8;
      pl.DefendArea = 0;
      pl.AllInDefendArea = 1;
      pl.LinkedEngageRow = -1;
      for (int m = 0; m < 8; ++m) {
        const int i = p * 8 + m;
        TUnit& u = _Unit[i];
        pl.Member[m] = static_cast<uint8_t>(i);
        u.Platoon = static_cast<uint8_t>(p), u.PlaceInPlatoon = static_cast<uint8_t>(m);
        u.State = 1, u.Type = tank, u.PlayerUnit = 0, u.Nation = pl.Nation;
        u.PosX = (40 + 4 * m) << 16, u.PosY = (30 + 6 * p) << 16;
        u.StateRequest[0] = PS_DEFEND, u.StateRequestForce[0] = 1;
      }
      // Three scripts: always (a five-minute wait), an area event and a far timer.
      const int s0 = 20 + 3 * p, r0 = 100 + 3 * p;
      const int32_t events[3] = {0x50000, 0x50005, 0x50001};
      for (int k = 0; k < 3; ++k) {
        TCombatScript& cs = _CombatScript[s0 + k];
        std::snprintf(cs.NameShort, sizeof cs.NameShort, "S%d", s0 + k);
        cs.Event = events[k];
        cs.EventParm1 = k == 2 ? 23 * 3600000 : 0;
        cs.EventParm2 = 0x20000;
        cs.Priority = static_cast<int8_t>(k);
        cs.ScriptSet = 0;
        cs.FirstScriptRow = cs.ResumeRow = r0 + k;
        cs.NextScript = k < 2 ? s0 + k + 1 : -1;
        TCombatScriptRow& r = _CombatScriptRow[r0 + k];
        r.Command = 0xA0002;
        r.Parm1Group = PARM_TIME;
        r.Parm1 = static_cast<int32_t>(0x80000000u | 300000);
        r.NextRow = -1;
      }
      pl.FirstScript = s0;
      pl.CurScriptSet = 0;
      InitAlwaysScripts(&pl);
    }
  }
  ~CommandTick() {
    ShutDownAI();
    ShutDownAllocTracer();
  }
  void tick() {
    _Timing[TIM_MISSION_TIME] += 33;
    _Timing[TIM_STEP] = 34;
    UpdateAreaOccupants(5);
    for (int i = 0; i < MAXUNIT; ++i) {
      CurrentUnit = &_Unit[i];
      CurrentPlatoon = &_Platoon[_Unit[i].Platoon];
      if (_Unit[i].PlaceInPlatoon == 0) CombatScriptHandling(CurrentPlatoon);
      PlatoonState();
    }
    CheckMissionGoals();
    UpdateWeather();
  }
};

void BM_CommandTick64(benchmark::State& state) {
  // One world for every run: the install's folders are looked up once per process.
  static CommandTick& world = *new CommandTick;
  for (int i = 0; i < 10; ++i) world.tick();
  for (auto _ : state) {
    world.tick();
    benchmark::DoNotOptimize(_Unit[0].CurPlatoonState);
  }
  // The always scripts ran their wait rows, which set the platoons idle.
  if (_Platoon[1].CurScript < 23 || _Platoon[1].CurScript > 25 || _Unit[9].RequestedState != PS_IDLE) {
    char why[96];
    std::snprintf(why, sizeof why, "the scripts did not run: script %d, state %d", _Platoon[1].CurScript,
                  _Unit[9].RequestedState);
    state.SkipWithError(why);
  }
}
BENCHMARK(BM_CommandTick64)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

