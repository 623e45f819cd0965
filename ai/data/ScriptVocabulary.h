// The scenario's vocabulary: the words of commands, events, parameters,
// goals and weather with their codes, and the conversions of parameter and
// time texts.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

// One word of a vocabulary table. 20 bytes.
struct TNameValue {
  char Name[16];
  int32_t Value;
};
static_assert(sizeof(TNameValue) == 20);

// Vocabulary table codes.
constexpr int WORDS_COMMAND = 0x40000;
constexpr int WORDS_EVENT = 0x40001;
constexpr int WORDS_PARMGROUP = 0x40002;
constexpr int WORDS_MISC = 0x40003;
constexpr int WORDS_GOALPRIORITY = 0x40004;
constexpr int WORDS_GOALKIND = 0x40005;
constexpr int WORDS_UNITLIST = 0x40006;
constexpr int WORDS_WEATHER = 0x40007;
constexpr int WORDS_CLOUDS = 0x40008;

// Parameter groups: how a parameter text turns into a value.
constexpr int32_t PARM_MISC = 0x60000;
constexpr int32_t PARM_PATH = 0x60001;
constexpr int32_t PARM_AREA = 0x60002;
constexpr int32_t PARM_CG = 0x60003;
constexpr int32_t PARM_TIME = 0x60004;
constexpr int32_t PARM_SCRIPTNAME = 0x60005;
constexpr int32_t PARM_MISSIONGOAL = 0x60006;
constexpr int32_t PARM_UNITLIST = 0x60007;
constexpr int32_t PARM_ENGT = 0x60008;
constexpr int32_t PARM_ARTILLERY = 0x60009;

constexpr int32_t GOAL_HOLD = 0x90005;

// What the scenario loader is reading, for the look-up failures' log entries.
extern char ScnContextText[256];

void GetNameTable(int tableCode, int* count, const TNameValue** entries);
int32_t NameToValue(int tableCode, const char* text);    // -1 (logged) when not found
int32_t StringToIndex(const char* text, int32_t groupCode);
int32_t MissionGoalToIndex(const char* text);            // -1 (logged) when none
int32_t TimeStringToInt(const char* text);               // ms; bit 31 marks a "*" time
