// The scenario's words for commands, events, parameters, goals and weather,
// their codes, and the conversions of parameter and time texts.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ai/core/CSVFileLoader.h"
#include "ai/data/SCNFileLoader.h"
#include "ai/data/ScriptVocabulary.h"
#include "ai/SarvathAI.h"

// The alias attribute takes a linker symbol name, so the target must be defined in this source
// file and its symbol must be the plain, unmangled function name.
#define AI_ALIAS(name) __attribute__((alias(#name))) BR_EXPORT

// Read here only to be printed in the log lines of failed lookups, so whoever reads the log can
// see which piece of the scenario held the bad word.
char ScnContextText[256];

namespace {

constexpr TNameValue kCommands[] = {
    {"move", 0xA0000},    {"set", 0xA0001},      {"wait", 0xA0002},    {"engage", 0xA0003},
    {"defend", 0xA0004},  {"withdraw", 0xA0005}, {"unload", 0xA0006},  {"german", 0xA0007},
    {"american", 0xA0008}, {"gotoset", 0xA0009}, {"reinforcement", 0xA000A},
};
constexpr TNameValue kEvents[] = {
    {"always", 0x50000},       {"timer at", 0x50001}, {"cg state", 0x50002}, {"mission goal", 0x50003},
    {"global event", 0x50004}, {"area", 0x50005},     {"onwithdraw", 0x50006},
};
constexpr TNameValue kParameterGroups[] = {
    {"misc", PARM_MISC},         {"path", PARM_PATH},           {"area", PARM_AREA},
    {"cg", PARM_CG},             {"00:00", PARM_TIME},          {"scriptname", PARM_SCRIPTNAME},
    {"missiongoal", PARM_MISSIONGOAL}, {"unitlist", PARM_UNITLIST}, {"engt", PARM_ENGT},
    {"artillery", PARM_ARTILLERY},
};
// Order matters where a value repeats: the search from value to name stops at the first hit, so 0
// prints as "false" and not as "-". The other direction accepts both words.
constexpr TNameValue kMiscWords[] = {
    {"none", 0x70000},        {"step by step", 0x70003}, {"normal", 0x70002},     {"scout", 0x70001},
    {"path", 0x70016},        {"road", 0x70004},         {"destroyed", 0x70005},  {"withdraw", 0x70006},
    {"spotted", 0x70007},     {"true", 1},               {"false", 0},            {"-", 0},
    {"identified", 0x70014},  {"goalsuccess", 0x70008},  {"goalfailed", 0x70009}, {"goalpending", 0x7000F},
    {"UserFlag1", 0x7000A},   {"UserFlag2", 0x7000B},    {"UserFlag3", 0x7000C},  {"MissionGoal", 0x70017},
    {"scout", 0x70001},       {"leave area", 0x7000D},   {"stay in area", 0x7000E}, {"convoy", 0x70010},
    {"set 1", 0x70011},       {"set 2", 0x70012},        {"set 3", 0x70013},      {"under attack", 0x70015},
};
// These codes equal the positions of "pr-", "se-", "bo-" and "hi-" in MissionGoalToIndex. Keep the
// two lists in step.
constexpr TNameValue kGoalPriorities[] = {{"primary", 0}, {"secondary", 1}, {"bonus", 2}, {"hidden", 3}};
constexpr TNameValue kGoalKinds[] = {
    {"destroy", 0x90000}, {"identify", 0x90001}, {"survive", 0x90002},
    {"arrive", 0x90003},  {"clear", 0x90004},    {"hold", 0x90005},
};
// The user-defined lists become small numbers one below the number in their name ("User Defined 1"
// is 0), while the built-in lists sit at 0x20000 and up, so the two ranges cannot collide.
constexpr TNameValue kUnitLists[] = {
    {"Enemy All", 0x20000},      {"Enemy Tank", 0x20002},    {"Enemy Soft", 0x20001},
    {"Friendly All", 0x20003},   {"Friendly Tank", 0x20005}, {"Friendly Soft", 0x20004},
    {"Player All", 0x20006},     {"Player Me", 0x20007},     {"Player Other", 0x20008},
    {"User Defined 1", 0},       {"User Defined 2", 1},      {"User Defined 3", 2},
};
// Keys here and in kCloudKinds must be exactly four letters, because NameToValue cuts the searched
// text to four before comparing. A longer key would never match.
constexpr TNameValue kWeatherKinds[] = {{"noth", 0}, {"wind", 1}, {"rain", 2},
                                        {"snow", 3}, {"hail", 4}, {"thun", 5}};
constexpr TNameValue kCloudKinds[] = {{"none", 0}, {"ligh", 1}, {"medi", 2}, {"larg", 3}, {"over", 4}};

struct NameTable {
  int code;
  const TNameValue* entries;
  int count;
};

// Taking the array by reference lets the compiler deduce N, so the stored count follows the table
// when words are added or removed.
template <size_t N>
constexpr NameTable table(int code, const TNameValue (&entries)[N]) {
  return {code, entries, static_cast<int>(N)};
}

// A new word table must also get an entry here. Otherwise findTable returns null, and every text
// lookup in it logs a miss and gives -1.
constexpr NameTable kTables[] = {
    table(WORDS_COMMAND, kCommands),          table(WORDS_EVENT, kEvents),
    table(WORDS_PARMGROUP, kParameterGroups), table(WORDS_MISC, kMiscWords),
    table(WORDS_GOALPRIORITY, kGoalPriorities), table(WORDS_GOALKIND, kGoalKinds),
    table(WORDS_UNITLIST, kUnitLists),        table(WORDS_WEATHER, kWeatherKinds),
    table(WORDS_CLOUDS, kCloudKinds),
};

const NameTable* findTable(int code) {
  for (const auto& t : kTables)
    if (t.code == code) return &t;
  return nullptr;
}

// The name of a value, or a single blank when the table does not hold it.
const char* nameOfValue(int code, int32_t value) {
  if (const NameTable* t = findTable(code))
    for (int i = 0; i < t->count; ++i)
      if (t->entries[i].Value == value) return t->entries[i].Name;
  return " ";
}

// Only the misc and unit list groups are turned back into words. Every other group, times and
// paths included, prints its stored number.
void formatParameter(char* out, size_t size, int32_t group, int32_t value) {
  if (group == PARM_MISC)
    std::snprintf(out, size, "%s", nameOfValue(WORDS_MISC, value));
  else if (group == PARM_UNITLIST)
    std::snprintf(out, size, "%s", nameOfValue(WORDS_UNITLIST, value));
  else
    std::snprintf(out, size, "%d", value);
}

// The public text functions take no buffer size, so their callers must supply at least this many
// bytes.
constexpr size_t kTextBuffer = 256;

// Path 3 followed by misc 0x70000 under the command "move" gives "move - path  3 - misc  none".
void describe(char* buffer, const char* head, int32_t group1, int32_t parm1, int32_t group2,
              int32_t parm2) {
  char p1[32], p2[32];
  formatParameter(p1, sizeof p1, group1, parm1);
  formatParameter(p2, sizeof p2, group2, parm2);
  std::snprintf(buffer, kTextBuffer, "%s - %s  %s - %s  %s", head, nameOfValue(WORDS_PARMGROUP, group1),
                p1, nameOfValue(WORDS_PARMGROUP, group2), p2);
}

// Index of the first record whose name field matches, or -1.
template <class T, size_t N>
int findByName(const T* records, int count, char (T::*field)[N], const char* text, bool ignoreCase) {
  // An empty text finds nothing, and a null record array counts as empty.
  if (!records || !*text) return -1;
  for (int i = 0; i < count; ++i) {
    const char* name = records[i].*field;
    if (!*name) continue;
    const int cmp = ignoreCase ? strncasecmp(name, text, N) : std::strncmp(name, text, N);
    // The comparison stops after N characters, so a name field without a terminator is not read
    // past its end. The length test then refuses a text that merely agrees with the field in its
    // first N characters.
    if (cmp == 0 && std::strlen(text) < N) return i;
  }
  return -1;
}

}  // namespace

// For an unknown table code both outputs stay untouched, so set them before the call. Either
// pointer may be null.
void GetNameTable(int tableCode, int* count, const TNameValue** entries) {
  const NameTable* t = findTable(tableCode);
  if (!t) return;
  if (count) *count = t->count;
  if (entries) *entries = t->entries;
}

int32_t NameToValue(int tableCode, const char* text) {
  text = text ? text : "";
  // Weather and cloud words count by their first four letters ("rainy" is rain).
  char fourLetters[5];
  CopyText(fourLetters, sizeof fourLetters, text);
  // All other tables compare the whole text, ignoring case. The log line below prints the full
  // text, not the shortened key.
  const char* key = tableCode == WORDS_WEATHER || tableCode == WORDS_CLOUDS ? fourLetters : text;
  if (const NameTable* t = findTable(tableCode))
    for (int i = 0; i < t->count; ++i)
      if (strcasecmp(t->entries[i].Name, key) == 0) return t->entries[i].Value;
  _AddToLog(0, "StringToIndex", "%s not found\n\n%s", text, ScnContextText);
  return -1;
}

// Turns a time text into milliseconds. A leading '*' marks the result in its top bit, and a
// leading '+' counts from the mission start. Blank text gives 0 silently, while unreadable text
// gives 0 with a log entry.
int32_t TimeStringToInt(const char* textIn) {
  char text[256];
  CopyText(text, sizeof text, textIn);
  // The trim compares as signed char, so trailing bytes from 0x80 up are negative and are removed
  // along with blanks and control characters.
  size_t n = std::strlen(text);
  while (n > 0 && static_cast<signed char>(text[n - 1]) <= 32) text[--n] = 0;
  if (n == 0) return 0;
  int64_t base = 0;
  bool flagged = false;
  const char* p = text;
  if (*p == '*') {
    flagged = true;
    ++p;
  } else if (*p == '+') {
    base = _Timing[TIM_MISSION_START];
    ++p;
  } else if (!std::isdigit(static_cast<unsigned char>(*p))) {
    _AddToLog(0, "TimeStringToInt", "Invalid String: %s", text);
    return 0;
  }
  int32_t v[3] = {};
  int64_t ms = 0;
  // The count of numbers decides their units: a lone number is minutes, two are hours and minutes,
  // three add seconds. So 5 gives 300000, 1 and 30 give 5400000, and 1, 2 and 3 give 3723000. The
  // 64-bit arithmetic keeps large hours from overflowing midway.
  switch (ParseIntList(p, v, 3)) {
    case 0:
      _AddToLog(0, "TimeStringToInt", "Invalid String: %s", text);
      return 0;
    case 1: ms = int64_t{v[0]} * 60000; break;
    case 2: ms = (int64_t{v[0]} * 60 + v[1]) * 60000; break;
    default: ms = ((int64_t{v[0]} * 60 + v[1]) * 60 + v[2]) * 1000; break;
  }
  // A flagged time comes back negative as int32_t: "*1" is 60000 with the top bit set, 0x8000EA60.
  // Mask that bit off before using the milliseconds.
  const uint32_t value = flagged ? static_cast<uint32_t>(ms) | 0x80000000u : static_cast<uint32_t>(base + ms);
  return static_cast<int32_t>(value);
}

// The three-character prefix selects the priority and the rest is the goal's name, so "pr-Bridge"
// finds only a goal named "Bridge" with priority 0.
int32_t MissionGoalToIndex(const char* text) {
  text = text ? text : "";
  constexpr const char* kPrefixes[] = {"pr-", "se-", "bo-", "hi-"};
  int priority = -1;
  for (int p = 0; p < 4; ++p)
    if (strncasecmp(text, kPrefixes[p], 3) == 0) priority = p;
  if (priority < 0) {
    // No goal rather than goal 0: an unknown prefix must not bind a script to a real goal.
    _AddToLog(0, "MissionGoalToIndex", "p==-1: %s", text);
    return -1;
  }
  const char* name = text + 3;
  for (int g = 0; g < MAXMISSIONGOAL; ++g) {
    const TMissionGoal& goal = _MissionGoal[g];
    // The check for a non-empty name matters for a bare "pr-": its empty remainder would otherwise
    // match the first unnamed goal of that priority.
    if (goal.Priority == priority && goal.Name[0] &&
        strncasecmp(goal.Name, name, sizeof goal.Name) == 0 && std::strlen(name) < sizeof goal.Name)
      return g;
  }
  _AddToLog(0, "SCNFileLoader", "MissionGoalToIndex not found: %s", text);
  return -1;
}

// Converts a parameter text by the rules of its group. Failed name lookups give -1, but a bad time
// or an unknown group gives 0. Path and area names are case-sensitive, platoon and script names
// are not.
int32_t StringToIndex(const char* text, int32_t groupCode) {
  text = text ? text : "";
  int found;
  switch (groupCode) {
    case PARM_MISC: return NameToValue(WORDS_MISC, text);
    case PARM_PATH:
      found = findByName(Path, MAXPATH, &TPath::Name, text, false);
      if (found < 0) _AddToLog(0, "SCNFileLoader", "PathNameToIndex not found: %s", text);
      return found;
    case PARM_AREA:
      found = findByName(_Area, MAXAREA, &TArea::Name, text, false);
      if (found < 0) _AddToLog(0, "AreaNameToIndex", "%s\nAreaNameToIndex not found: %s", ScnContextText, text);
      return found;
    case PARM_CG:
      found = findByName(_Platoon, MAXPLATOON, &TPlatoon::Name, text, true);
      if (found < 0) _AddToLog(0, "StringToIndex", "PlatoonNameToIndex not found: %s\n%s", text, ScnContextText);
      return found;
    case PARM_TIME: return TimeStringToInt(text);
    case PARM_SCRIPTNAME:
      found = findByName(_CombatScript, MAXCOMBATSCRIPT, &TCombatScript::NameShort, text, true);
      if (found < 0) _AddToLog(0, "StringToIndex", "ScriptNameToIndex not found: %s", text);
      return found;
    case PARM_MISSIONGOAL: return MissionGoalToIndex(text);
    case PARM_UNITLIST: return NameToValue(WORDS_UNITLIST, text);
    case PARM_ENGT:
      // This group packs three kinds of value into one integer. A percent sign sets bit 30, a text
      // under eight characters is a plain number, and a longer one is a time with bit 29 set. Ten
      // minutes written in full, 600000 ms, becomes 0x200927C0. The percent test comes first, so
      // length does not matter there.
      if (std::strchr(text, '%')) return TextToInt(text) | 0x40000000;
      if (std::strlen(text) < 8) return TextToInt(text);
      return TimeStringToInt(text) | 0x20000000;
    // Numbered from 1 in the text and from 0 in the result. Subtracting in 64 bits keeps the
    // smallest integer from wrapping around.
    case PARM_ARTILLERY: return ClampToInt32(int64_t{TextToInt(text)} - 1);
    // Group -1 gives -1 without a log entry, unlike the unknown groups below.
    case -1: return -1;
    default:
      _AddToLog(0, "StringToIndex", "StringToIndex: Unknown Type %d, %s", groupCode, text);
      return 0;
  }
}

// Returns 0 in every case, so an empty buffer is the only sign of a bad row. ScriptEventToString
// returns -1 instead.
int ScriptRowToString(int row, char* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  if (row < 0 || row >= MAXCOMBATSCRIPTROW || !_CombatScriptRow) return 0;
  const TCombatScriptRow& r = _CombatScriptRow[row];
  describe(buffer, nameOfValue(WORDS_COMMAND, r.Command), r.Parm1Group, r.Parm1, r.Parm2Group, r.Parm2);
  const size_t n = std::strlen(buffer);
  // describe leaves at most 255 characters, so at least the terminator's byte remains. A long text
  // loses its row state rather than overrunning the buffer.
  std::snprintf(buffer + n, kTextBuffer - n, "(%d)", r.RowState);
  return 0;
}
int _ScriptRowToString(int, char*) AI_ALIAS(ScriptRowToString);

int ScriptEventToString(int script, char* buffer) {
  if (!buffer) return -1;
  buffer[0] = 0;
  if (script < 0 || script >= MAXCOMBATSCRIPT || !_CombatScript) return -1;
  const TCombatScript& s = _CombatScript[script];
  describe(buffer, nameOfValue(WORDS_EVENT, s.Event), s.EventParm1Group, s.EventParm1, s.EventParm2Group,
           s.EventParm2);
  return 0;
}
int _ScriptEventToString(int, char*) AI_ALIAS(ScriptEventToString);

// The parts need not be normalised: 0 hours and 90 minutes give 5400000, the same as 1 hour and 30
// minutes. The 32-bit result reaches to about 596 hours.
int32_t TimeToMyTime(int32_t hours, int32_t minutes, int32_t seconds) {
  return static_cast<int32_t>((int64_t{hours} * 3600 + int64_t{minutes} * 60 + seconds) * 1000);
}
int32_t _TimeToMyTime(int32_t, int32_t, int32_t) AI_ALIAS(TimeToMyTime);

// Each part is taken from the remainder of the next larger unit, so 5405250 splits into 1, 30, 5
// and 250. Hours do not wrap at 24, and null outputs are skipped.
void MyTimeToTime(int32_t ms, int32_t* hours, int32_t* minutes, int32_t* seconds, int32_t* milliseconds) {
  if (hours) *hours = ms / 3600000;
  if (minutes) *minutes = ms % 3600000 / 60000;
  if (seconds) *seconds = ms % 60000 / 1000;
  if (milliseconds) *milliseconds = ms % 1000;
}
void _MyTimeToTime(int32_t, int32_t*, int32_t*, int32_t*, int32_t*) AI_ALIAS(MyTimeToTime);
