// The per-unit decision step: request slots, the current state and its
// handler, movement of whole platoons, defence and panic.
#pragma once

#include "ai/core/AIRecords.h"

enum PlatoonStateNo {
  PS_IDLE = 0, PS_MOVE = 1, PS_DEFEND_MOVE_TO_AREA = 8, PS_INIT_DEFEND = 9, PS_INIT_MOVE = 10, PS_MOVE_NORMAL = 11,
  PS_COVER_POS = 14, PS_PINNED = 17, PS_MOVE_SBS = 18, PS_INIT_PANIC = 20, PS_PANIC_MOVE = 21, PS_PANIC_WAIT = 22,
  PS_SHOT_ALIGN_HULL = 28, PS_SHOT = 29, PS_DEFEND = 30, PS_FOLLOW_LEADER = 34, PS_MOVE_SCOUT = 36,
  PS_STRONG_POINTS = 38, PS_FOLLOW_LEADER_DEFEND = 39, PS_WINGMEN_GOTO = 40,
};

int InitPlatoonStateNames();
// One step of CurrentUnit in CurrentPlatoon.
void PlatoonState();
int CheckGunReadyToFire(TUnit* unit);
void LoadGunTaskIntoSlot(TUnit* unit, int task);
int PrepareAim(TUnit* unit);
int MoveToArea(TUnit* unit, int area, int mode);
