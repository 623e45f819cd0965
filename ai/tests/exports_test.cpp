// The AI library's dynamic symbol table holds every name the engine, the
// editor and the debug library bind by name.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace {

// Defined names of the library's .dynsym section.
std::set<std::string> dynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, image.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
  auto section = [&](size_t i) {
    Elf64_Shdr sh{};
    const size_t at = eh.e_shoff + i * sizeof(Elf64_Shdr);
    if (at + sizeof sh <= image.size()) std::memcpy(&sh, image.data() + at, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr str = section(sym.sh_link);
    for (size_t off = sym.sh_offset; off + sizeof(Elf64_Sym) <= sym.sh_offset + sym.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym s;
      std::memcpy(&s, image.data() + off, sizeof s);
      if (s.st_shndx == SHN_UNDEF || s.st_name >= str.sh_size) continue;
      const char* name = image.data() + str.sh_offset + s.st_name;
      names.insert(std::string(name, strnlen(name, str.sh_size - s.st_name)));
    }
  }
  return names;
}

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
    if (e.bothNames) EXPECT_TRUE(names.count(std::string("_") + e.name)) << "_" << e.name;
  }
}

}  // namespace
