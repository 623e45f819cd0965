// The multiplayer scenario: Multi.ini and dpbr.ini of any content, loaded
// over the demo unit tables, then a few ticks of zones and victory checks.
//   input: Multi.ini | dpbr.ini
#include <cstring>

#include "FuzzSupport.h"
#include "ai/SarvathAI.h"
#include "ai/core/Geometry.h"
#include "ai/core/InstallPaths.h"
#include "ai/core/MainLoopAI.h"
#include "ai/data/CSVTables.h"
#include "ai/net/MultiPlayer.h"
#include "ai/net/NetMessages.h"
#include "ai/world/BlockMaps.h"

#ifndef BR_DATA_DIR
#error "BR_DATA_DIR must name the repository's data folder"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const std::string target = scratch.path("target");
  const std::string source = std::string(BR_DATA_DIR) + "/source";
  fuzz::useRegistry(target, source, "0");
  BuildDataDirs(target.c_str(), source.c_str());
  InitAngleTable();
  FillTrigTables(&_mg);
  // The unit tables come from the data folder, not from the input, so a failure here is a broken
  // setup and ends the run.
  if (fuzz::runGuarded([] { InitCSV(); })) fuzz::fail("the demo unit tables do not load");
  // These tables are allocated once and shared by all inputs.
  _Unit = static_cast<TUnit*>(plat::arenaCalloc(sizeof(TUnit) * MAXUNIT));
  _Platoon = static_cast<TPlatoon*>(plat::arenaCalloc(sizeof(TPlatoon) * MAXPLATOON));
  _MArea = static_cast<MULTIPLAYERAREA*>(plat::arenaCalloc(sizeof(MULTIPLAYERAREA) * MAXMULTIPLAYERAREA));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const auto parts = fuzz::splitParts(data, size, 2);
  scratch.write("target/DATA/Multi.ini", parts[0]);
  scratch.write("target/DATA/dpbr.ini", parts[1]);
  _mg.MapWidth = _mg.MapHeight = 128;
  _GameType = GAME_HOST;
  arrPlayerInfo[0].PlayerId = 1;
  // The result is not looked at: even if loading or a tick is cut short, the platoon checks below
  // still run on what was left behind.
  fuzz::runGuarded([] {
    LoadMultiPlayerSCN("Multi.ini");
    SaveMultiPlayerState();
    for (int tick = 0; tick < 3; ++tick) {
      // Three ticks move the mission time on by 1200000 in all.
      _Timing[TIM_MISSION_TIME] += 400000;
      for (int i = 0; i < MAXUNIT; ++i) {
        TUnit& u = _Unit[i];
        const TPlatoon& p = _Platoon[u.Platoon < MAXPLATOON ? u.Platoon : 0];
        // The lead is the platoon's first member if there is one inside the unit table, otherwise
        // the unit itself, so the pointer never leaves _Unit.
        const TUnit* lead = p.UnitCnt && p.Member[0] < MAXUNIT ? &_Unit[p.Member[0]] : &u;
        CheckUnitInMultiPlayerAreas(&u, lead);
        // In the second tick, units in state 1 with start place 0 are put into state 3 before the
        // timer call, so that this tick and the third also run with changed units.
        if (tick == 1 && u.PlaceInPlatoonStart == 0 && u.State == 1) u.State = 3;
        UpdateRespawnTimer(&u, 1 << 20);
      }
      CheckMultiPlayerGoals();
    }
  });
  for (int p = 0; p < MAXPLATOON; ++p) {
    // The count is checked before the members because it bounds the walk over them.
    if (_Platoon[p].UnitCnt > 8) fuzz::fail("platoon with more than eight members");
    for (int m = 0; m < _Platoon[p].UnitCnt; ++m)
      if (_Platoon[p].Member[m] >= MAXUNIT) fuzz::fail("member outside the unit table");
  }
  NetRing& ring = NetMessageRings.send;
  // Messages still queued for sending are freed here, or they would pile up from input to input;
  // the mask wraps the index from 255 to 0, and the ring ends empty with Read equal to Write.
  for (; ring.Read != ring.Write; ring.Read = (ring.Read + 1) & 255) _Netfree(ring.Message[ring.Read]);
  ResetMultiPlayer();
  // Without this the ticks of one input would add to the starting time of the next, and a result
  // would depend on the inputs run before it.
  _Timing[TIM_MISSION_TIME] = 0;
  scratch.remove("target/DATA/OstrelLog.txt");
  return 0;
}
