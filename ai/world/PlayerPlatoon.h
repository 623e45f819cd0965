// The player's platoon, the view unit and infantry riding on carrier groups.
#pragma once

#include "ai/SarvathAI.h"

constexpr int MAXLOADEDINF = 3;  // units one vehicle carries

// Pairs every group marked "loaded infantry" with the neighbouring group that carries it.
void InitLoadedInfantry();
// The multiplayer id of each player slot from dpbr.ini ([DP-ReInit] riID%d),
// -1 where none is listed; at most 32 ids are read. Returns the count read.
int ReadNetReInitIds(int32_t* table);
// Chooses the player's platoon and view unit and marks its members; returns 1.
int InitPlayerPlatoon(int gameType, int nationality, int demo);
// Moves member i to the end of the member list and renumbers the places.
void MovePlatoonMemberToEnd(TPlatoon* platoon, int i);
// The log lines of the player's platoon: members, guns and rounds.
void LogPlayerPlatoon();
