// Language texts of the running scenario and the game-message ring that the
// engine drains every frame.
#pragma once

#include <cstdint>

#include "ai/data/GlobalSettings.h"
#include "ai/SarvathAI.h"

constexpr int MEMID_LANGUAGE = 65537;
constexpr int LANGUAGE_COUNT = 3;
// Longest expanded message text; the ring's text field holds it and its terminator.
constexpr int GAMEMSG_TEXT_MAX = 224;

extern const char LanguageNames[LANGUAGE_COUNT][8];
extern int LanguageIndex;     // -1 until the first load
extern int GameMessageCount;

// Reads the "[Messages]" sections of "<scenario><Language>.txt" (Scenario
// folder) and "<global><Language>.txt" (DATA folder); scenario texts first.
// Returns the number of texts stored.
int LoadLanguage(const char* scenario, const char* global, int language);
void ShutDownLanguage();

extern "C" BR_EXPORT const char* GetMsgString(int id);
extern "C" BR_EXPORT const char* _GetMsgString(int id);
extern "C" BR_EXPORT int _SendGameMessage(int category, int reserved, int id, int audience, int p1, int p2, int p3, int p4);
extern "C" BR_EXPORT int _SendLogMessage(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
extern "C" BR_EXPORT int GameMsgToString(const GAMEMESSAGE* entry, char* out, unsigned size);
extern "C" BR_EXPORT int _GameMsgToString(const GAMEMESSAGE* entry, char* out, unsigned size);

// The library's own callers post through these names.
inline int SendGameMessage(int category, int reserved, int id, int audience, int p1 = 0, int p2 = 0, int p3 = 0,
                           int p4 = 0) {
  return _SendGameMessage(category, reserved, id, audience, p1, p2, p3, p4);
}
