// The scenario's record blocks: allocation, release and two small queries
// on unit records.
#include "ai/SarvathAI.h"

namespace {

constexpr const char* kSource = "SCNFileLoader";

// Keeps a block that already exists, so a repeated call fills gaps without losing loaded data.
template <class T>
void allocBlock(T*& block, int count, const char* variable, const char* type, int line) {
  if (block) return;
  block = static_cast<T*>(myCalloc(static_cast<int>(sizeof(T)) * count, kSource, line, variable, type,
                                   MEMID_SCENARIO));
}

// Clearing the pointer makes a second release harmless and lets AllocSCNArrays allocate the block
// again.
template <class T>
void freeBlock(T*& block, const char* variable, int line) {
  if (!block) return;
  myFree(block, kSource, line, variable);
  block = nullptr;
}

}  // namespace

void AllocSCNArrays() {
  // These four stand for the whole set. If one is missing, all the calls below run, and each skips
  // a block it finds in place.
  if (_Node && _Unit && _Area && Path) return;
  allocBlock(_MArea, MAXMULTIPLAYERAREA, "MArea", "MULTIPLAYERAREA", 101);
  allocBlock(_Node, MAXNODE, "Node", "TNode", 102);
  allocBlock(Path, MAXPATH, "Path", "TPath", 103);
  allocBlock(_Area, MAXAREA, "Area", "TArea", 104);
  allocBlock(PathNode, MAXPATHNODE, "PathNode", "TPathNode", 105);
  allocBlock(_CombatScript, MAXCOMBATSCRIPT, "CombatScript", "TCombatScript", 106);
  allocBlock(_CombatScriptRow, MAXCOMBATSCRIPTROW, "CombatScriptRow", "TCombatScriptRow", 107);
  allocBlock(_Platoon, MAXPLATOON, "Platoon", "TPlatoon", 108);
  allocBlock(_Unit, MAXUNIT, "Unit", "TUnit", 109);
  allocBlock(StrongPoint, MAXSTRONGPOINT, "StrongPoint", "TStrongPoint", 110);
  allocBlock(_Crew, MAXCREW, "Crew", "MYCREWMEMBER", 111);
}

// Blocks that were not allocated are skipped, so it can be called at any time; the result is 1 in
// every case.
int ShutDownSCNFile() {
  freeBlock(StrongPoint, "StrongPoint", 201);
  freeBlock(_Platoon, "Platoon", 202);
  freeBlock(_CombatScriptRow, "CombatScriptRow", 203);
  freeBlock(_CombatScript, "CombatScript", 204);
  freeBlock(PathNode, "PathNode", 205);
  freeBlock(_Area, "Area", 206);
  freeBlock(Path, "Path", 207);
  freeBlock(_Node, "Node", 208);
  freeBlock(_Unit, "Unit", 209);
  freeBlock(_Crew, "Crew", 210);
  freeBlock(_MArea, "MArea", 211);
  return 1;
}
int _ShutDownSCNFile() { return ShutDownSCNFile(); }

// The low 15 bits of an option word hold the id and the top bit a flag. For id 5, the word 0x0005
// gives 1 and 0x8005 gives 3; an id that is not listed gives 0. The first match decides.
int GetUnitOptionState(const TUnit* unit, int optionId) {
  if (!unit || optionId == -1) return 0;
  for (uint16_t word : unit->Option) {
    if (static_cast<int>(word & 0x7FFF) != optionId) continue;
    return (word & 0x8000) ? 3 : 1;
  }
  return 0;
}

// In the player's own unit the computer runs every station except the one the player sits at. In
// other units the answer is the same for all stations and depends on PlayerPlatoonMember. A unit
// without crew gives 0.
int IsCrewStationAI(const TUnit* unit, int station) {
  if (!unit || unit->CrewIndex < 0) return 0;
  if (unit->PlayerUnit) return station != _mg.PlayerCrewStation ? 1 : 0;
  return unit->PlayerPlatoonMember ? 1 : 0;
}
