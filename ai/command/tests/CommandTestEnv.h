// Zeroed scenario blocks with a few helpers to place units, platoons, areas,
// scripts and rows by hand, for the command modules' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ai/core/coMyGlobals.h"
#include "ai/core/MainLoopAI.h"
#include "ai/core/ProfileRandom.h"
#include "ai/tests/DemoDataEnv.h"

// Base fixture for the command tests. A derived SetUp must call this one first, since it allocates
// the arrays the helpers write to. The helpers do not check their indices and set only the fields
// they name; other fields keep their values from earlier calls in the same test.
struct CommandTest : testing::Test {
  DemoDataEnv env;
  UNITCSV* mover = nullptr;  // a type that can drive

  void SetUp() override {
    InitAllocTracer(env.target.c_str());
    AllocSCNArrays();
    std::memset(static_cast<void*>(&_mg), 0, sizeof _mg);
    // Has to follow the memset of _mg, which holds the sine tables and would lose them.
    FillTrigTables(&_mg);
    std::memset(_Timing, 0, sizeof(int32_t) * TIMING_ENTRIES);
    std::memset(static_cast<void*>(&_Weather), 0, sizeof _Weather);
    std::memset(static_cast<void*>(&_GameMessages), 0, sizeof _GameMessages);
    std::memset(static_cast<void*>(_MissionGoal), 0, sizeof _MissionGoal);
    // A fixed seed makes random draws repeat from run to run.
    InitRandomTables(&RandomTables, 1234);
    mover = static_cast<UNITCSV*>(plat::arenaCalloc(sizeof(UNITCSV)));
    mover->MaxSpeed[0] = 10.0f;
    // Zero is a real platoon number and also the idle state, so zeroed units would belong to
    // platoon 0 and have requests pending. 33 and -1 stand for none.
    for (int i = 0; i < MAXUNIT; ++i) {
      _Unit[i].Platoon = 33;
      for (auto& r : _Unit[i].StateRequest) r = -1;
    }
    // Links are indices too, so a zeroed link would point to entry 0; -1 ends a chain.
    for (int a = 0; a < MAXAREA; ++a) _Area[a].GroupHead = -1, _Area[a].NextInGroup = -1;
    for (int s = 0; s < MAXCOMBATSCRIPT; ++s) _CombatScript[s].NextScript = -1, _CombatScript[s].FirstScriptRow = -1;
    for (int r = 0; r < MAXCOMBATSCRIPTROW; ++r) _CombatScriptRow[r].NextRow = -1, _CombatScriptRow[r].PrevRow = -1;
    for (int p = 0; p < MAXPLATOON; ++p)
      _Platoon[p].FirstScript = _Platoon[p].CurScript = _Platoon[p].CurRow = _Platoon[p].LinkedEngageRow = -1;
    for (int i = 0; i < MAXSTRONGPOINT; ++i) StrongPoint[i].Area = -1;
    _PlayerPlatoon = -1;
  }
  void TearDown() override {
    ShutDownSCNFile();
    plat::arenaFree(mover);
    // Prevents a pointer into the released unit array from reaching the next test.
    CurrentUnit = nullptr;
  }

  static int32_t cells(int c) { return c * 65536; }

  // A second call on the same unit moves it, but also sets its nation again: leaving out the
  // argument turns an enemy into nation 0.
  TUnit& unit(int i, int x, int y, int nation = 0) {
    TUnit& u = _Unit[i];
    u.State = 1;
    u.Type = mover;
    u.Nation = static_cast<int8_t>(nation);
    u.PosX = cells(x), u.PosY = cells(y);
    return u;
  }
  TPlatoon& platoon(int p, std::initializer_list<int> members, int nation = 0) {
    TPlatoon& pl = _Platoon[p];
    pl.Nation = static_cast<int8_t>(nation);
    std::snprintf(pl.Name, sizeof pl.Name, "P%d", p);
    pl.UnitCnt = 0;
    for (int m : members) {
      _Unit[m].Platoon = static_cast<uint8_t>(p);
      _Unit[m].PlaceInPlatoon = pl.UnitCnt;
      pl.Member[pl.UnitCnt++] = static_cast<uint8_t>(m);
    }
    // Tests lower UnitCnt later to imitate losses, while UnitCntStart keeps the original strength.
    pl.UnitCntStart = pl.UnitCnt;
    return pl;
  }
  // Area a over cells (x0, y0)..(x1, y1), its corner nodes at 2a and 2a + 1.
  TArea& area(int a, int x0, int y0, int x1, int y1, int head = -1) {
    TArea& ar = _Area[a];
    ar.NodeA = static_cast<uint16_t>(2 * a), ar.NodeB = static_cast<uint16_t>(2 * a + 1);
    _Node[2 * a] = {cells(x0), cells(y0), 0, 0};
    _Node[2 * a + 1] = {cells(x1), cells(y1), 0, 0};
    std::snprintf(ar.Name, sizeof ar.Name, "Area%d", a);
    // Without a head the area leads its own group. A member area also needs NextInGroup set by the
    // test.
    ar.GroupHead = static_cast<int16_t>(head < 0 ? a : head);
    return ar;
  }
  // Chains rows into a script of the platoon's list.
  TCombatScript& script(int s, int platoon, int event, int priority, std::initializer_list<int> rows) {
    TCombatScript& cs = _CombatScript[s];
    std::snprintf(cs.NameShort, sizeof cs.NameShort, "S%d", s);
    cs.Event = event;
    cs.Priority = static_cast<int8_t>(priority);
    int prev = -1;
    for (int r : rows) {
      if (prev < 0) cs.FirstScriptRow = r;
      else _CombatScriptRow[prev].NextRow = r, _CombatScriptRow[r].PrevRow = prev;
      _CombatScriptRow[r].CombatScript = static_cast<int8_t>(s);
      prev = r;
    }
    cs.ResumeRow = cs.FirstScriptRow;
    TPlatoon& pl = _Platoon[platoon];
    if (pl.FirstScript < 0) {
      pl.FirstScript = s;
    } else {
      int last = pl.FirstScript;
      while (_CombatScript[last].NextScript >= 0) last = _CombatScript[last].NextScript;
      // Use each script index once: appending one already in the list would close it into a loop,
      // and the walk above would not end.
      _CombatScript[last].NextScript = s;
    }
    return cs;
  }
  // Leaves the row links alone, so a row can be filled or replaced after script() has chained it.
  TCombatScriptRow& row(int r, int32_t command, int32_t p1g, int32_t p1, int32_t p2g, int32_t p2) {
    TCombatScriptRow& row = _CombatScriptRow[r];
    row.Command = command, row.Parm1Group = p1g, row.Parm1 = p1, row.Parm2Group = p2g, row.Parm2 = p2;
    return row;
  }
};
