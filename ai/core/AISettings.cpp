// AISettings.INI: the tuning of the computer-controlled forces, read once per
// run into _ai and a few fields of _mg. The one key the library writes back
// is [NetTest] MultiPlayerNoSpotting.
#include "MainLoopAI.h"

#include <cstdio>

#include "ai/core/InstallPaths.h"

// The value in force until ReadAISettings replaces it; the fallback used there is the same 1024.
int32_t NetMinDelay = 1024;

namespace {

constexpr const char* kSettingsFile = "AISettings.INI";

// One integer key, stored in an int field of _ai with a scale.
struct IntKey {
  const char* section;
  const char* key;
  // Used when the key is absent, and scaled like a value from the file.
  int def;
  // A pointer to member, so one loop can fill every field. It accepts only int32_t fields, which
  // is why the byte switches have their own table.
  int32_t AISETTINGS::*field;
  // Turns the file's unit into the one stored. RememberThreatTime 10 is stored as 10 * 1024 =
  // 10240, and TimeOut 60 as 60 * 1000 = 60000.
  int scale;
};

// A new integer setting needs a row here and a field in AISETTINGS; the reading loop stays as it
// is. Rows are independent of each other, so their order does not matter.
constexpr IntKey kIntKeys[] = {
    {"LoadDelay", "Exp0", 0, &AISETTINGS::LoadDelayExp0, 1},
    {"LoadDelay", "Exp100", 0, &AISETTINGS::LoadDelayExp100, 1},
    {"LoadDelay", "Random", 0, &AISETTINGS::LoadDelayRandom, 1},
    {"PlayerCrewScale", "Start", 0, &AISETTINGS::PlayerCrewScaleStart, 1},
    {"PlayerCrewScale", "End", 0, &AISETTINGS::PlayerCrewScaleEnd, 1},
    {"ShotDelay", "Exp0", 0, &AISETTINGS::ShotDelayExp0, 1},
    {"ShotDelay", "Exp100", 0, &AISETTINGS::ShotDelayExp100, 1},
    {"ShotDelay", "Random", 0, &AISETTINGS::ShotDelayRandom, 1},
    {"TargetLostDelay", "Delay", 0, &AISETTINGS::TargetLostDelay, 1},
    {"HitModifier", "Exp1_0", 0, &AISETTINGS::HitModExp1_0, 1},
    {"HitModifier", "Exp1_100", 0, &AISETTINGS::HitModExp1_100, 1},
    {"HitModifier", "Exp2_0", 0, &AISETTINGS::HitModExp2_0, 1},
    {"HitModifier", "Exp2_100", 0, &AISETTINGS::HitModExp2_100, 1},
    {"HitModifier", "ExpX_0", 0, &AISETTINGS::HitModExpX_0, 1},
    {"HitModifier", "ExpX_100", 0, &AISETTINGS::HitModExpX_100, 1},
    {"HitModifier", "Random", 0, &AISETTINGS::HitModRandom, 1},
    {"SpeedModifier", "Exp0", 0, &AISETTINGS::SpeedModExp0, 1},
    {"SpeedModifier", "Exp100", 0, &AISETTINGS::SpeedModExp100, 1},
    {"PinnedDelay", "Exp0", 0, &AISETTINGS::PinnedDelayExp0, 1},
    {"PinnedDelay", "Exp100", 0, &AISETTINGS::PinnedDelayExp100, 1},
    {"PinnedDelay", "Random", 0, &AISETTINGS::PinnedDelayRandom, 1},
    {"PinnedDelayTank", "Exp0", 0, &AISETTINGS::PinnedDelayTankExp0, 1},
    {"PinnedDelayTank", "Exp100", 0, &AISETTINGS::PinnedDelayTankExp100, 1},
    {"PinnedDelayTank", "Random", 0, &AISETTINGS::PinnedDelayTankRandom, 1},
    {"PanicDelay", "Exp0", 0, &AISETTINGS::PanicDelayExp0, 1},
    {"PanicDelay", "Exp100", 0, &AISETTINGS::PanicDelayExp100, 1},
    {"PanicDelay", "Random", 0, &AISETTINGS::PanicDelayRandom, 1},
    {"Reengage", "DelayTimeBonusExp0", 0, &AISETTINGS::ReengageBonusExp0, 1},
    {"Reengage", "DelayTimeBonusExp100", 0, &AISETTINGS::ReengageBonusExp100, 1},
    {"HatchOpenDelay", "Exp0", 0, &AISETTINGS::HatchOpenDelayExp0, 1},
    {"HatchOpenDelay", "Exp100", 0, &AISETTINGS::HatchOpenDelayExp100, 1},
    {"HatchOpenDelay", "Random", 0, &AISETTINGS::HatchOpenDelayRandom, 1},
    {"AIWindow", "Mode", 0, &AISETTINGS::AIWindowMode, 1},
    {"RepairTime", "Exp0", 0, &AISETTINGS::RepairTimeExp0, 1},
    {"RepairTime", "Exp100", 0, &AISETTINGS::RepairTimeExp100, 1},
    {"Misc", "RememberThreatTime", 10, &AISETTINGS::RememberThreatTime, 1024},
    {"Misc", "SmokeDelayTime", 30, &AISETTINGS::SmokeDelayTime, 1024},
    {"Misc", "UnitCollision", 0, &AISETTINGS::UnitCollision, 1},
    {"Misc", "ImmediateSpotting", 0, &AISETTINGS::ImmediateSpotting, 1},
    {"Misc", "IgnorePlayer", 0, &AISETTINGS::IgnorePlayer, 1},
    {"Misc", "NoTankReplace", 0, &AISETTINGS::NoTankReplace, 1},
    {"Misc", "AddDamageDelay", 2000, &AISETTINGS::AddDamageDelay, 1},
    {"Misc", "RememberEngageTime", 0, &AISETTINGS::RememberEngageTime, 1024},
    {"Misc", "FireLineRectSize", 200, &AISETTINGS::FireLineRectSize, 3276},
    {"NetTest", "TimeOut", 60, &AISETTINGS::NetTimeOut, 1000},
    {"Misc", "ShotMissDist1", 100, &AISETTINGS::ShotMissDist1, 1},
    {"Misc", "ShotMissDist2", 200, &AISETTINGS::ShotMissDist2, 1},
    {"Misc", "ReducedSpottingFactor", 50, &AISETTINGS::ReducedSpottingFactor, 1},
    {"Misc", "ReducedGunneryFactor", 75, &AISETTINGS::ReducedGunneryFactor, 1},
};

// Byte switches keep the low 8 bits of the value.
struct ByteKey {
  const char* section;
  const char* key;
  int def;
  uint8_t AISETTINGS::*field;
};

constexpr ByteKey kByteKeys[] = {
    {"Misc", "PlatoonCollision", 0, &AISETTINGS::PlatoonCollision},
    {"Misc", "DispPlatoonCollision", 0, &AISETTINGS::DispPlatoonCollision},
    {"Misc", "AlwaysHit", 0, &AISETTINGS::AlwaysHit},
    {"Misc", "CheckWaypoints", 0, &AISETTINGS::CheckWaypoints},
    {"Misc", "DisableAI", 0, &AISETTINGS::DisableAI},
    {"Misc", "ToggleTimeScale", 1, &AISETTINGS::ToggleTimeScale},
};

// Like the keys above, but stored in _mg. These have no default column, because all of them fall
// back to 1.
struct GlobKey {
  const char* key;
  int32_t MYGLOBS::*field;
};

constexpr GlobKey kDistScaleKeys[] = {
    {"Penetration", &MYGLOBS::DistScalePenetration},
    {"HitNumber", &MYGLOBS::DistScaleHitNumber},
    {"Spotting", &MYGLOBS::DistScaleSpotting},
};

int32_t readInt(const char* section, const char* key, int def, const char* path) {
  return static_cast<int32_t>(plat::iniGetInt(section, key, def, path));
}

}  // namespace

// Returns false when no path could be formed, which LoadAISettings treats like a file that cannot
// be opened.
bool AISettingsPath(char* out, size_t size) { return DataFilePath(0, kSettingsFile, out, size); }

// Fills every setting from the file at path, with defaults for absent keys. It does not check that
// the file exists; LoadAISettings does that first.
void ReadAISettings(const char* path) {
  // Lives until the function returns, so it spans all the reads below. It has to stay ahead of the
  // first one.
  const plat::IniReadBatch batch;  // some 150 keys of one file
  for (int i = 0; i < 6; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "Exp%d", i);
    _ai.Experience[i] = readInt("Experience", key, 0, path);
  }
  // Multiplied as unsigned because a large value from the file could overflow, which is undefined
  // for signed integers. Unsigned it wraps: 4194304 * 1024 is 2 to the power 32 and is stored as
  // 0.
  for (const auto& k : kIntKeys)
    _ai.*k.field = static_cast<int32_t>(static_cast<uint32_t>(readInt(k.section, k.key, k.def, path)) *
                                        static_cast<uint32_t>(k.scale));
  // The cut to 8 bits can change the meaning of odd values: 256 is stored as 0, and -1 as 255.
  for (const auto& k : kByteKeys) _ai.*k.field = static_cast<uint8_t>(readInt(k.section, k.key, k.def, path));
  _ai.SpottingModifier = static_cast<float>(plat::iniGetInt("SpottingModifier", "SpottingModifier", 1, path));
  _ai.SpotIdentifyModifier = static_cast<float>(plat::iniGetInt("Misc", "SpotIdentifyModifier", 100, path));
  // Keeps the second distance above the first, whatever the file says: 100 and 100 become 100 and
  // 101. It must come after the loop that reads both.
  if (_ai.ShotMissDist2 <= _ai.ShotMissDist1) _ai.ShotMissDist2 = _ai.ShotMissDist1 + 1;
  for (const auto& k : kDistScaleKeys) _mg.*k.field = readInt("DistScaleFactor", k.key, 1, path);

  // The default -1 becomes 0xFF in a byte and so marks an absent key. A -1 or 255 written in the
  // file looks the same and is also replaced by 1.
  uint8_t noSpotting = static_cast<uint8_t>(readInt("NetTest", "MultiPlayerNoSpotting", -1, path));
  if (noSpotting == 0xFF) {
    // Stores the choice in the file, so the next run finds the key and does not write again.
    plat::iniWriteString("NetTest", "MultiPlayerNoSpotting", "1", path);
    noSpotting = 1;
  }
  _mg.MultiPlayerNoSpotting = noSpotting;
  NetMinDelay = readInt("NetTest", "MinDelay", 1024, path);
  _ai.MaxDelay = readInt("NetTest", "MaxDelay", 2048, path);
}

// Ends the process when the settings cannot be opened, so code that runs after it can count on _ai
// being filled.
void LoadAISettings() {
  char path[512];
  // Stays null if the path cannot be formed or the file cannot be opened, so one test below covers
  // both.
  FILE* f = nullptr;
  if (AISettingsPath(path, sizeof path)) f = std::fopen(plat::resolvePath(path).c_str(), "r");
  if (!f) {
    _AddToLog(0, "%s not found", "%s", path);
    plat::exitProcess(1);
  }
  // The file was opened only to prove that it can be read. ReadAISettings goes by the path and
  // does not use this handle.
  std::fclose(f);
  ReadAISettings(path);
}
