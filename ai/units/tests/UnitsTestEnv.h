// The fixture landscape shared into _mg, the demo tables, the AI's maps, the
// waypoint pool and 64 unit records (with their path-section rings) and 34
// platoons set up by hand, for the movement modules' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ai/core/coMyGlobals.h"
#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/data/CSVTables.h"
#include "ai/data/NumberTables.h"
#include "ai/tests/DemoDataEnv.h"
#include "ai/tests/FixtureLandscape.h"
#include "ai/units/PathSections.h"
#include "ai/units/WayPoints.h"
#include "ai/world/BlockMaps.h"

// Builds a small world around each test and takes it down again. SetUp loads the tables, clears
// the globals, shares the landscape, points the global arrays at freshly zeroed records and then
// scans the landscape, because that scan reads what was shared before it. A test then places units
// and platoons through the helpers, which write into the same records the code under test reads
// through its globals. TearDown shuts the modules down and clears the global pointers before it
// frees the arrays.
struct UnitsTest : testing::Test {
  DemoDataEnv env;
  FixtureLandscape land;
  TUnit* units = nullptr;
  TPlatoon* platoons = nullptr;
  TDriveSection* rings = nullptr;
  TNode* nodes = nullptr;
  TPathNode* pathNodes = nullptr;
  TPath* paths = nullptr;

  void SetUp() override {
    setenv("BRANNOCH_REGISTRY", (env.root / "registry.ini").c_str(), 1);
    InitAllocTracer(env.target.c_str());
    InitAngleTable();
    InitCSV();
    LoadHitTableCSV();
    std::memset(static_cast<void*>(_vxfObject), 0, sizeof _vxfObject);
    std::memset(static_cast<void*>(&_mg), 0, sizeof _mg);
    FillTrigTables(&_mg);
    land.share(_mg, _vxfObject);
    std::memset(&_ai, 0, sizeof _ai);
    // With both ends at 100 the skill interpolation in CalcUnitGroundSpeed yields 100 for every
    // skill, so crew skill leaves the speed unchanged.
    _ai.SpeedModExp0 = _ai.SpeedModExp100 = 100;
    std::memset(_Timing, 0, sizeof(int32_t) * TIMING_ENTRIES);
    units = static_cast<TUnit*>(plat::arenaCalloc(sizeof(TUnit) * MAXUNIT));
    platoons = static_cast<TPlatoon*>(plat::arenaCalloc(sizeof(TPlatoon) * MAXPLATOON));
    rings = static_cast<TDriveSection*>(plat::arenaCalloc(sizeof(TDriveSection) * SECTION_RING * MAXUNIT));
    nodes = static_cast<TNode*>(plat::arenaCalloc(sizeof(TNode) * MAXNODE));
    pathNodes = static_cast<TPathNode*>(plat::arenaCalloc(sizeof(TPathNode) * MAXPATHNODE));
    paths = static_cast<TPath*>(plat::arenaCalloc(sizeof(TPath) * MAXPATH));
    _Unit = units, _Platoon = platoons, _Node = nodes, PathNode = pathNodes, Path = paths;
    // Zero is a valid node and path index, so zeroed records would all seem to belong to path 0.
    for (int i = 0; i < MAXPATHNODE; ++i) pathNodes[i] = {-1, -1, -1, -1};
    for (int i = 0; i < MAXUNIT; ++i) {
      // The write runs on past CurrentWP over twice its size again, so it depends on the fields
      // that follow it in TUnit.
      std::memset(units[i].CurrentWP, 0xFF, 3 * sizeof units[i].CurrentWP);
      units[i].Sections = &rings[i * SECTION_RING];
      // Keeps units that no test has placed out of the low-numbered platoons the tests fill.
      units[i].Platoon = 33;
      units[i].AimTask[0] = units[i].AimTask[1] = -1;
      units[i].CrewIndex = -1;
    }
    _PlayerPlatoon = -1;
    InitScanScenario();
    InitAIWayPoints(MAXAIWAYPOINT);
    InitIndexStack(&OccupancyPageStack, 255, 1);
  }
  void TearDown() override {
    FreeIndexStack(&OccupancyPageStack);
    ShutDownAIWayPoints();
    ShutDownScanScenario();
    // Code that checks these pointers for null then sees no arrays instead of freed ones.
    _Unit = nullptr, _Platoon = nullptr, _Node = nullptr, PathNode = nullptr, Path = nullptr;
    for (void* p : {static_cast<void*>(units), static_cast<void*>(platoons), static_cast<void*>(rings),
                    static_cast<void*>(nodes), static_cast<void*>(pathNodes), static_cast<void*>(paths)})
      plat::arenaFree(p);
    ShutDownCSV();
    unsetenv("BRANNOCH_REGISTRY");
  }

  // An active unit of a demo type, at (x, y) cells (the cell's centre).
  TUnit& unit(int i, const char* type, float x, float y, int nation = 0) {
    TUnit& u = _Unit[i];
    u.Type = &_UnitCSV[nation][UnitNameToCSVIndex(type, nation)];
    u.Nation = static_cast<int8_t>(nation);
    u.State = 1;
    u.ExperienceValue = 100;
    // Positions are 16.16 fixed point: cell 10.5 becomes 688128.
    u.PosX = u.PosX0 = static_cast<int32_t>(x * 65536.0f);
    u.PosY = u.PosY0 = static_cast<int32_t>(y * 65536.0f);
    u.DriveMode = 1;
    return u;
  }
  TUnit& tank(int i, float x, float y) { return unit(i, "PzIVH", x, y); }

  // Platoon p with the given members (member 0 leads).
  TPlatoon& platoon(int p, std::initializer_list<int> members, int formation = 0) {
    TPlatoon& pl = _Platoon[p];
    pl.Formation = static_cast<uint8_t>(formation);
    // Restarting at 0 lets a second call replace the member list; units dropped from it keep their
    // old Platoon.
    pl.UnitCnt = 0;
    for (int m : members) {
      _Unit[m].Platoon = static_cast<uint8_t>(p);
      _Unit[m].PlaceInPlatoon = pl.UnitCnt;
      pl.Member[pl.UnitCnt++] = static_cast<uint8_t>(m);
    }
    return pl;
  }

  // Walks a list from its first entry.
  static std::vector<int> listOf(const TUnit& u, int list) {
    std::vector<int> out;
    // The mask turns a Next of -1 into 0xFFFF, and the size limit ends the walk if a list loops
    // back on itself.
    for (int i = u.FirstWP[list]; i != WP_NONE && out.size() < 4000; i = _AIWayPoint[i].Next & 0xFFFF) out.push_back(i);
    return out;
  }
};
