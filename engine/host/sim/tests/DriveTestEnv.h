// Shared set-up of the driving tests: the demo unit types loaded from the
// demo data, unit 0 the player's PzIVH, unit 1 a grenadier squad, unit 2 a
// second PzIVH; the physics table built from them; the AI's message and hit
// exports replaced by recorders.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/SarvathAI.h"
#include "ai/core/GlobalRecords.h"
#include "ai/tests/DemoDataEnv.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/Commands.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/sim/PhysicsTable.h"

struct SentMessage {
  int id, value;
};

class DriveTypes {
 public:
  static inline std::vector<SentMessage> messages;
  static inline std::vector<std::pair<int, int>> objectHits;  // unit, not-gun-hit code

  static int recordMessage(int, int, int id, int, int p1, int, int, int) {
    messages.push_back({id, p1});
    return 0;
  }
  static int recordObjectHit(int unit, OBJECTHIT* record) {
    objectHits.emplace_back(unit, record ? record->NotGunHit : -1);
    return 0;
  }

  void setUp() {
    ASSERT_EQ(InitCSV(), 1);
    AllocSCNArrays();
    pz = typeNamed("PzIVH");
    gren = typeNamed("GrenSquad");
    ASSERT_NE(pz, nullptr);
    ASSERT_NE(gren, nullptr);
    UNITCSV* types[3] = {pz, gren, pz};
    for (int i = 0; i < 3; ++i) {
      _Unit[i].State = 1;
      _Unit[i].Type = types[i];
      _Unit[i].CrewIndex = -1;  // no crew record: every skill reads 80
    }
    _Unit[0].PlayerPlatoonMember = 1;
    vxSetAIEntry("_SendGameMessage", reinterpret_cast<void*>(&recordMessage));
    vxSetAIEntry("_ObjectHit", reinterpret_cast<void*>(&recordObjectHit));
    resetState();
  }
  // What a drive changes, back to the start of a scenario.
  void resetState() {
    _Unit[0].Fuel = 470.0f;
    vxPlayerUnit = 0;
    commands = CommandState{};
    vxPlayerControls = vxPlayerControlState{};
    vxInitPlayerControls();
    engineScenario = EngineScenarioState{};
    engineHost.frameFactor = 0.05f;
    bridge.knockedOutView = 0;
    _Timing[TIM_MISSION_TIME] = 0;
    vxSeedRandom(kRandomStartSeed);
    vxBuildPhysicsTable();
    messages.clear();
    objectHits.clear();
  }
  void tearDown() {
    vxSetAIEntry("_SendGameMessage", nullptr);
    vxSetAIEntry("_ObjectHit", nullptr);
    vxPlayerUnit = -1;
    bridge.playerVehicle = nullptr;
    engineHost.frameFactor = 0.16f;
    ShutDownSCNFile();
    ShutDownCSV();
  }
  int count(int id) const {
    int n = 0;
    for (const SentMessage& m : messages) n += m.id == id;
    return n;
  }

  UNITCSV* pz = nullptr;
  UNITCSV* gren = nullptr;

 private:
  static UNITCSV* typeNamed(const char* key) {
    for (int i = 0; i < _UnitCSVCnt[0]; ++i)
      if (std::strcmp(_UnitCSV[0][i].KeyName, key) == 0) return &_UnitCSV[0][i];
    return nullptr;
  }
  DemoDataEnv env_;
};
