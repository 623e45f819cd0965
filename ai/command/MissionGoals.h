// The scenario's mission goals: texts, target lists, the per-tick
// evaluation with its messages, the mission result and the time limit.
#pragma once

#include "ai/core/AIRecords.h"

constexpr int GOAL_PENDING = 0, GOAL_SUCCESS = 1, GOAL_FAILED = 2;

void BuildMissionGoalTexts(int nation);
void InitMissionGoals();
void CheckMissionGoals();
int CheckHoldGoal(int goal);
void ResolvePendingMissionGoals();
// Frees the goal texts kept for messages and restarts the cursor.
void ShutDownMissionGoals();

extern "C" BR_EXPORT int _CreateMissionGoalStrings(const char* scenario, int nation);
