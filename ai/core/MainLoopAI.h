// The AI's life cycle inside the library: start-up options, settings,
// formations, the tick's current unit and the helpers only the tick uses.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

// ---------------------------------------------------------------- command-line options

struct AIOptions {
  int nation = -1;      // 0 German, 1 US, -1 not given
  int variation = -2;   // 0..2, -2 not given
  int replayMode = 0;   // 0 none, 1 recording, 2 playback
  bool network = false;
  bool single = false;
};

// Reads the options of a command line: whole words after the first word (the
// scenario name), compared without regard to case.
AIOptions ParseAIOptions(const char* commandLine);
int GameTypeFor(const AIOptions& options);

// ---------------------------------------------------------------- settings

extern int32_t NetMinDelay;  // [NetTest] MinDelay, 1/1024 s
bool AISettingsPath(char* out, size_t size);
void ReadAISettings(const char* path);
// Reads AISettings.INI of data directory 0; ends the process when it is missing.
void LoadAISettings();

// ---------------------------------------------------------------- formations

constexpr int FORMATIONS = 9;
constexpr int FORMATION_PLACES = 8;
constexpr int FORMATION_FLOATS = 16;
extern float FormationPos[FORMATIONS * FORMATION_FLOATS];

// ---------------------------------------------------------------- the tick

// The unit being stepped, with its type and platoon; every per-unit step reads these.
extern TUnit* CurrentUnit;
extern UNITCSV* CurrentUnitType;
extern TPlatoon* CurrentPlatoon;

constexpr int PERIODS = 7;
constexpr uint32_t kPeriodLength[PERIODS] = {1000, 1000, 2000, 1000, 2500, 1000, 1234};

void FillTrigTables(MYGLOBS* g);
void ActivateUnit(TUnit* unit);
void ClampUnitPositions();
void UpdatePeriodTimers(TUnit* unit, int32_t step);
void AgeSmokeMap();
// Time step in 1/1024 s for a counter delta: clamped to half a second, then scaled.
int32_t RawTimeStep(uint32_t delta, uint32_t frequency);
int StartCountdown();

// Statistics of the last run's frames per second (fps.txt).
struct FrameRateStats {
  float min = 100000.0f;
  float max = 0.0f;
  float average = 0.0f;
  int count = 0;
  float perSecond[256] = {};
};
const FrameRateStats& FrameRates();

// Byte counts of the network traffic per message type (0..11), for the
// statistics at shut-down; the network messages add to them.
constexpr int NET_MESSAGE_TYPES = 12;
struct NetTraffic {
  int64_t sent[NET_MESSAGE_TYPES] = {};
  int64_t received[NET_MESSAGE_TYPES] = {};
};
extern NetTraffic NetTrafficCount;
// Per-second rate of a byte total; a game shorter than a second counts as one.
int64_t BytesPerSecond(int64_t total, int64_t seconds);

// The engine's hit box of a landscape object type (0..511), null when it has none.
void* EngineHitBox(int objectType);
