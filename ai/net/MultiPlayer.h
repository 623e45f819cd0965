// The multiplayer scenario: forces, zones, artillery and victory rules from
// Multi.ini, the start placement, respawn from the copy kept at the start of
// play, the zone flags of each unit and the victory flags the host sends.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

// Zone kinds (low byte of MULTIPLAYERAREA::Kind).
constexpr int32_t ZONE_RESUPPLY_NATION0 = 0x02, ZONE_RESUPPLY_NATION1 = 0x01;
constexpr int32_t ZONE_RESPAWN_NATION0 = 0x08, ZONE_RESPAWN_NATION1 = 0x04;

// Goal flags.
constexpr int32_t MPGOAL_NATION0_WINS = 0x01, MPGOAL_NATION1_WINS = 0x02, MPGOAL_TIME_OVER = 0x04,
                  MPGOAL_WARNING = 0x08, MPGOAL_SCORE_WINNER = 0x10;

struct MultiPlayerRules {
  int32_t timeLimit = 0;  // absolute mission time, 0 none
  int timeLimitState = 0;  // 0, 1 warned, 2 over
  int modeBits = 0;  // 1 time limit, 2 most points, 4/8 condition 1, 0x10 condition 2
  int zoneA = -1, zoneB = -1;
  int32_t pointsNeeded = 0;
  int32_t respawnTime = 4 * 1024;  // 1/1024 s
  uint8_t peaceResupply = 0, peaceRespawn = 0, aiGunner = 0;
  int32_t goalFlags = 0;  // received or sent, handled at the next check
  bool decided = false;
};
const MultiPlayerRules& MultiPlayerState();
void ResetMultiPlayer();

int LoadMultiPlayerSCN(const char* fileName);
void SaveMultiPlayerState();
void FreeMultiPlayerState();
void RestorePlatoonFromSave(int platoon);
int32_t CheckUnitInMultiPlayerAreas(TUnit* unit, const TUnit* lead);
void CheckMultiPlayerGoals();
// Respawn timer of a destroyed lead unit simulated here.
void UpdateRespawnTimer(TUnit* unit, int32_t step);

// Goal flags that arrived, and those this machine sent.
void ReceiveMultiPlayerGoal(int32_t flags);
void KeepSentMultiPlayerGoal(int32_t flags);

// Placement of one platoon in its start zone (used by the loader and by tests).
void PlaceMultiPlayerPlatoon(int platoon);
void InitMultiPlayerUnit(TUnit* unit);
