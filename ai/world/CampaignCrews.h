// The player's tanks, their options and their crews, brought over from the
// campaign file BR_Campaign.ini.
#pragma once

#include "ai/SarvathAI.h"

// Letters of the player platoon's members: member 0 gets the player's letter,
// the others A, B, C, ... without it.
void CampaignTankLetters(char player, char letters[8]);
// Reads tanks (unless [Misc] NoTankReplace) and crews; returns 1.
int LoadCampaignINI();
