// The AI library's dynamic symbol table holds every name the engine, the
// editor and the debug library bind by name.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

namespace {

using testsupport::dynamicSymbols;

struct Export {
  const char* name;
  bool bothNames;  // also with a leading underscore
};

// Each later module adds its names here.
constexpr Export kExports[] = {
    // traced allocator and log
    {"InitAllocTracer", true}, {"ShutDownAllocTracer", true}, {"myMalloc", true}, {"myCalloc", true},
    {"myFree", true}, {"myOpen", true}, {"ExecuteProgram", true}, {"myMessageBox", true},
    {"_AddToLog", false}, {"AddStringToLog", false}, {"FastTextOut", false},
    {"_Allocs", false}, {"_MaxAlloc", false}, {"_MemIDToString", false},
    // global records
    {"_mg", false}, {"_Timing", false}, {"_GameType", false}, {"_NatSide", false}, {"_ai", false},
    {"_AIStatus", false}, {"_PlayerPlatoon", false}, {"_PlayerNat", false}, {"_Artillery", false},
    {"_ArtilleryStrikes", false}, {"_BlockTabAIData", false}, {"_vxfObject", false}, {"_GameMessages", false},
    {"_GameMessageStrings", false}, {"_MissionGoal", false}, {"_PlatoonStateToString", false},
    {"_PlatoonMemberDesc", false}, {"_SpottingMatrix", false}, {"_SpottingMatrix2", false},
    {"_LocalImpact", false}, {"_NetImpact", false}, {"_mChatMsg", false}, {"_Weather", false}, {"_Wind", false},
    {"_NatColor", false}, {"_vdColor", false}, {"_AIWayPoint", false},
    // waypoint pool
    {"AddWayPointToUnit", true},
    // record set and scenario loader
    {"_Unit", false}, {"_Platoon", false}, {"_Crew", false}, {"_Node", false}, {"_Area", false},
    {"_CombatScript", false}, {"_CombatScriptRow", false}, {"_MArea", false}, {"_ShutDownSCNFile", false},
    {"LoadSCNFile", true},
    // tables
    {"_UnitCSV", false}, {"_UnitCSVCnt", false}, {"_GunCSV", false}, {"_GunCSVCnt", false}, {"_AmmoCSV", false},
    {"_AmmoCSVCnt", false}, {"_UnitOption", false}, {"_UnitOptionCnt", false}, {"_ObjectAttribute", false},
    {"InitCSV", true}, {"ShutDownCSV", true}, {"GetUnitOptions", true}, {"TrimString", true},
    // vocabulary and value conversions
    {"ScriptRowToString", true}, {"ScriptEventToString", true}, {"TimeToMyTime", true}, {"MyTimeToTime", true},
    // network messages, replay and debriefing
    {"_SendChatMsg", false}, {"_CreateDebriefingINI", false}, {"_VideoData", false},
    // life cycle and formations
    {"InitAI", true}, {"MainLoopAI", true}, {"ShutDownAI", true}, {"ValidateStructSize", true},
    {"LoadFormationPos", false},
    // language texts and game messages
    {"GetMsgString", true}, {"GameMsgToString", true}, {"_SendGameMessage", false}, {"_SendLogMessage", false},
    // block maps, ground map and overlay, vector displays
    {"_InitBlockTab", false}, {"InitRenderGroundMap", true}, {"ShutDownRenderGroundMap", true},
    {"CalcShading", true}, {"RenderGroundMap", true}, {"ScreenToMap", true}, {"MapToScreen", true},
    {"InitVectorDisplay", true}, {"ShutDownVectorDisplay", true}, {"InitVDColorPal", true}, {"CreateVDObject", true},
    {"DestroyVDObject", true}, {"RenderVectorDisplay", true}, {"DrawLine16", true}, {"DrawLine32", true},
    {"DrawAALine16", true}, {"DrawAALine32", true},
    // damage status queries
    {"_GetDamageStatus", false},
    // mission goals
    {"_CreateMissionGoalStrings", false},
    // player orders
    {"AICommand", true},
    // hit reports of the engine
    {"_ShotHit", false}, {"ObjectHit", true},
};

TEST(AIExports, EveryNameIsADynamicSymbol) {
  const auto names = dynamicSymbols(plat::programDir() + "SarvathAI.so");
  ASSERT_GT(names.size(), 100u);
  for (const auto& e : kExports) {
    EXPECT_TRUE(names.count(e.name)) << e.name;
    if (e.bothNames) { EXPECT_TRUE(names.count(std::string("_") + e.name)) << "_" << e.name; }
  }
}

}  // namespace
