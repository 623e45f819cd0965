// The scenario loader's chunk reader, the scenario's user groups, flags and
// strike count, and the loader's state.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

// Chunk kinds of the scenario file.
constexpr int CHUNK_EOF = 0x10000;
constexpr int CHUNK_UNKNOWN = 0x10001;  // also a chunk cut off by the end of the file
constexpr int CHUNK_COMBATGROUP = 0x10002;
constexpr int CHUNK_UNIT = 0x10003;
constexpr int CHUNK_NODE = 0x10004;
constexpr int CHUNK_AREA = 0x10005;
constexpr int CHUNK_PATHNODE = 0x10006;
constexpr int CHUNK_PATH = 0x10007;
constexpr int CHUNK_PREDEFPOS = 0x10008;
constexpr int CHUNK_COMBATSCRIPT = 0x10009;
constexpr int CHUNK_SCRIPTROW = 0x1000A;
constexpr int CHUNK_GLOBALSETTINGS = 0x1000B;
constexpr int CHUNK_ARTAIRSTRIKES = 0x1000C;
constexpr int CHUNK_USERDEFGROUP = 0x1000D;
constexpr int CHUNK_BEHAVIOURSET = 0x1000E;

// A user-defined unit group: Member[id] = unit index of scenario ID id, 0xFF none. 68 bytes.
struct TUserDefGroup {
  int32_t Count;
  uint8_t Member[64];
};
static_assert(sizeof(TUserDefGroup) == 68);
constexpr int MAXUSERDEFGROUP = 4;

extern TUserDefGroup UserDefGroup[MAXUSERDEFGROUP];
extern int32_t GlobalScriptGroup;  // platoon named "Global Script", -1 none
extern int32_t ConvoyGroup;        // platoon named "Convoy", -1 none
extern int32_t UserFlag1, UserFlag2, UserFlag3;  // script flags, cleared by each load
extern int32_t ArtilleryStrikeTotal;             // strikes of both nations

int ReadSCNChunk();
const char* GetChunkValue(const char* key);  // text after the first colon of the key's line
int32_t GetChunkInt(const char* key, int32_t def);
int FindPathOfPathNode(int pathNode);
void* DriveSectionBlock(int unit);  // the unit's 3584-byte drive-path block in the arena
int ChunkLoaderPass();
int ChunkLoaderVariation();
void SetChunkLoaderVariation(int variation);
const char* ChunkLoaderScenarioName();
