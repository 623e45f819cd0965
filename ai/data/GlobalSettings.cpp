// The scenario's GlobalSettings chunk: campaign, variation weights, display
// name, brief map, borders, time and date, mission goals, clouds and weather.
#include <cstdlib>
#include <cstring>

#include "ai/core/coMyGlobals.h"
#include "ai/core/CSVFileLoader.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/GlobalSettings.h"
#include "ai/data/SCNFileLoader.h"
#include "ai/data/ScriptVocabulary.h"
#include "ai/SarvathAI.h"
#include "platform/PathCache.h"

namespace {

constexpr const char* kLanguageWords[] = {"English", "German", "French"};
// Border codes 0 to 7 run round the map's edge in half-map steps: code 0 is (1, 0), the middle of
// the y = 0 edge, code 1 the corner (2, 0), code 2 (2, 1) and code 4 (1, 2), the middle of the far
// y edge.
constexpr int kBorderFx[8] = {1, 2, 2, 2, 1, 0, 0, 0};
constexpr int kBorderFy[8] = {0, 0, 1, 2, 2, 2, 1, 0};
constexpr int kMaxHoldPercent = 80;

// An index outside the table means English.
const char* languageWord(int language) { return kLanguageWords[language >= 0 && language <= 2 ? language : 0]; }

// The display name: the first "Name:" line of the scenario's language text.
void readDisplayName() {
  char fileName[200];
  // With language 1 the name becomes the scenario name followed by "German.txt", with nothing
  // between the two.
  std::snprintf(fileName, sizeof fileName, "%s%s.txt", ChunkLoaderScenarioName(),
                languageWord(GetLanguage()));
  char path[512];
  FILE* file = nullptr;
  {
    const plat::LookupBatch lookups;  // found, then opened: one look at the changes
    if (!DataFilePath(33, fileName, path, sizeof path)) return;
    file = myOpen(path, "rt");
  }
  if (!file) return;
  char line[256];
  // Only the first line holding "Name:" counts. Without one, ScenarioName keeps what it held.
  while (std::fgets(line, sizeof line, file)) {
    const char* text = TrimString(line);
    if (!std::strstr(text, "Name:")) continue;
    char name[256];
    CopyText(name, sizeof name, text + 5);
    CopyText(_mg.ScenarioName, sizeof _mg.ScenarioName, TrimString(name));
    break;
  }
  std::fclose(file);
}

// The default applies when the key is missing. A code outside 0 to 7 is logged and leaves the slot
// as it was.
void readBorderPoint(const char* key, int def, int slot) {
  const int k = GetChunkInt(key, def);
  if (k < 0 || k > 7) {
    _AddToLog(0, "ParseGlobalSettingsChunk", "%s %d out of range", key, k);
    return;
  }
  // One map cell is 0x10000, so 0x8000 is half a cell. Code 2 on a map 100 cells wide gives 2 *
  // 100 * 0x8000 = 6553600, which is 100 cells. The product is formed in 64 bits before it is
  // narrowed.
  _mg.BorderX[slot] = static_cast<int32_t>(int64_t{kBorderFx[k]} * _mg.MapWidth * 0x8000);
  _mg.BorderY[slot] = static_cast<int32_t>(int64_t{kBorderFy[k]} * _mg.MapHeight * 0x8000);
}

int32_t numbers(const char* key, int32_t* out, int count) {
  // Cleared first, so that a missing key leaves zeros for the callers, which don't check the
  // count.
  for (int i = 0; i < count; ++i) out[i] = 0;
  const char* v = GetChunkValue(key);
  return v ? ParseIntList(v, out, count) : 0;
}

void readTimes() {
  int32_t start[2], duration[2];
  numbers("Time:", start, 2);
  numbers("Duration:", duration, 2);
  // Hours and minutes become milliseconds: a start of 6:30 gives (6 * 60 + 30) * 60000 = 23400000.
  const int64_t startMs = (int64_t{start[0]} * 60 + start[1]) * 60000;
  _Timing[TIM_MISSION_START] = _Timing[TIM_MISSION_TIME] = static_cast<int32_t>(startMs);
  int64_t minutes = int64_t{start[1]} + duration[1];
  int64_t hours = int64_t{start[0]} + duration[0];
  // A start of 6:45 and a duration of 1:30 add up to 7 hours and 75 minutes, carried to 8:15, so
  // the end is 495 * 60000 = 29700000.
  if (minutes >= 60) {
    minutes -= 60;
    ++hours;
  }
  _Timing[TIM_MISSION_END] = static_cast<int32_t>((hours * 60 + minutes) * 60000);
}

void readDate() {
  int32_t d[3];
  numbers("Date:", d, 3);
  _mg.DateDay = d[0];
  _mg.DateMonth = d[1];
  // The year keeps its last two digits. ScenarioDate joins it with the month and leaves the day
  // out: June 1944 gives 44 * 100 + 6 = 4406.
  _mg.DateYear = d[2] % 100;
  _mg.ScenarioDate = ClampToInt32(int64_t{_mg.DateYear} * 100 + d[1]);
}

void readMissionGoals() {
  bool usSide = false;
  for (int i = 0; i < MAXMISSIONGOAL; ++i) {
    char key[20];
    std::snprintf(key, sizeof key, "MissionGoal%d:", i);
    const char* value = GetChunkValue(key);
    // Gaps in the numbering are allowed: a missing key leaves its slot alone, and the search goes
    // on to the next number.
    if (!value) continue;
    char text[256];
    char* f[8];
    CopyText(text, sizeof text, value);
    SplitString(text, f, 8, ';');
    if (!*f[1] && !*f[2]) {
      usSide = true;  // the goals after this line are the US side's
      continue;
    }
    if (!*f[1]) continue;
    TMissionGoal& g = _MissionGoal[i];
    CopyText(g.Name, sizeof g.Name, f[0]);
    g.Defined = 1;
    g.Priority = NameToValue(WORDS_GOALPRIORITY, f[1]);
    g.Kind = NameToValue(WORDS_GOALKIND, f[2]);
    g.Value = TextToInt(f[3]);
    // Only hold goals are capped, so 95 becomes 80 there, while other kinds keep their value.
    if (g.Kind == GOAL_HOLD && g.Value > kMaxHoldPercent) g.Value = kMaxHoldPercent;
    g.Parm1Group = NameToValue(WORDS_PARMGROUP, f[4]);
    // The group code must be set first, since it tells StringToIndex which kind of name the text
    // is.
    g.Parm1 = StringToIndex(f[5], g.Parm1Group);
    if (*f[6]) {
      g.Parm2Group = NameToValue(WORDS_PARMGROUP, f[6]);
      g.Parm2 = StringToIndex(f[7], g.Parm2Group);
    }
    // This side is provisional: assignGoalSides replaces it when just one nation has player
    // groups.
    g.Nation = usSide ? 1 : 0;
  }
}

void readClouds() {
  const char* clouds = GetChunkValue("Clouds:");
  _mg.Clouds = clouds ? NameToValue(WORDS_CLOUDS, clouds) : -1;
}

uint32_t periodTime(const char* field, uint32_t current) {
  // A field holding "Edit" keeps the time already in the record, while an empty one sets it to 0.
  // Otherwise "06:30" is passed on as "06:30:00", and the 50-character limit leaves room for that
  // ending.
  if (std::strstr(field, "Edit")) return current;
  if (!*field) return 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.50s:00", field);
  return static_cast<uint32_t>(TimeStringToInt(text));
}

void readWeatherPeriod(TWeatherRecord& r, const char* value) {
  char text[256];
  char* f[8];
  CopyText(text, sizeof text, value);
  SplitString(text, f, 8, ';');
  // An empty kind keeps the record's old one, but the two values below are always overwritten.
  if (*f[0]) r.Kind = NameToValue(WORDS_WEATHER, f[0]);
  r.Start = periodTime(f[1], r.Start);
  r.End = periodTime(f[2], r.End);
  r.ValueA = TextToInt(f[3]);
  r.ValueB = TextToInt(f[4]);
}

void readWeather() {
  for (int i = 0; i < 6; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Weather%d:", i);
    if (const char* value = GetChunkValue(key)) readWeatherPeriod(_Weather.Record[i], value);
  }
  // The default wind is written as a period's text covering 00:00 to 23:59, so that record 6 goes
  // through the same parser as the six periods.
  char wind[64];
  std::snprintf(wind, sizeof wind, "Wind;00:00;23:59;%d;%d", GetChunkInt("DefWindForce:", 0),
                GetChunkInt("DefWindDirection:", 0));
  readWeatherPeriod(_Weather.Record[6], wind);
}

void parsePass1(int variation) {
  std::memset(_mg.Campaign, 0, sizeof _mg.Campaign);
  CopyText(_mg.Campaign, sizeof _mg.Campaign, GetChunkValue("Campaign:"));
  // A real load already has its variation and stops here. Only the call with -1 goes on to read
  // the three weights, whose defaults add up to 100.
  if (variation >= 0) {
    SetChunkLoaderVariation(variation);
    return;
  }
  _mg.VarA = GetChunkInt("VarA:", 33);
  _mg.VarB = GetChunkInt("VarB:", 34);
  _mg.VarC = GetChunkInt("VarC:", 33);
}

// The border points need MapWidth and MapHeight set beforehand. The mission time set here is
// copied into each unit's position history by parseUnit in the same pass, so it must be read
// before the units are.
void parsePass2() {
  readDisplayName();
  CopyText(_mg.BriefMapFile, sizeof _mg.BriefMapFile, GetChunkValue("BriefMapFilename:"));
  _mg.ScenarioWidth = GetChunkInt("ScenarioWidth:", 0);
  _mg.ScenarioHeight = GetChunkInt("ScenarioHeight:", 0);
  readBorderPoint("BorderMid0:", 0, 0);
  readBorderPoint("BorderMid1:", 4, 1);
  readTimes();
  readDate();
  readMissionGoals();
  readClouds();
  readWeather();
}

}  // namespace

int GetLanguage() {
  if (!plat::fileExists(plat::registryFile())) {
    _AddToLog(0, "GetLanguage", "Registry entry 'Brannoch' not found\nUsing english by default");
    return 0;
  }
  char value[16] = "";
  if (!plat::registryRead(plat::kInstallKey, "Language", value, sizeof value)) {
    _AddToLog(0, "GetLanguage", "Registry entry 'Language' not found\nUsing english by default");
    return 0;
  }
  // The stored number is returned without a range check; languageWord maps anything outside 0 to 2
  // to English.
  return TextToInt(value);
}

// A call of LoadSCNFile with variation -1 runs pass 1 only, so the fields of parsePass2 stay
// untouched by it.
void ParseGlobalSettingsChunk(int variation) {
  if (ChunkLoaderPass() == 1)
    parsePass1(variation);
  else
    parsePass2();
}
