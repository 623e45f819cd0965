// Debriefing and campaign file. Both are private-profile files of data
// directory 0; the campaign file is updated key by key and only ever in the
// install's target root.
#include "Debriefing.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "ai/SarvathAI.h"
#include "ai/command/MissionGoals.h"
#include "ai/core/InstallPaths.h"
#include "ai/world/Language.h"
#include "ai/world/UnitStatus.h"

namespace {

// Byte offset of the counters inside TUnit. They are read as consecutive 32-bit integers, so any
// change to the layout of TUnit before them must be matched here.
constexpr int kStatFirst = 0x181C;
constexpr int kStats = 25;
// Indexes into those integers. Where a range follows, the name marks its first entry: ammunition
// takes 0 to 5, and each hit or kill group takes three.
enum Stat {
  kAmmoStats = 0,
  kHitsEnemy = 6,
  kHitsOwn = 9,
  kDistMin = 12,
  kDistMax = 13,
  kDistSum = 14,
  kKillsEnemy = 15,
  kKillsOwn = 18,
  kDistCount = 21,
  kShots = 22,
  kMoved = 23,
  kScore = 24
};
constexpr const char* kStations[5] = {"Commander", "Loader", "Gunner", "Radioop", "Driver"};
// Runs parallel to kStations: the same index also selects the crew member, so the order of both
// arrays must change together.
constexpr int kStationDamageKind[5] = {7, 6, 5, 4, 3};
constexpr int kDriver = 4;
constexpr int kDamagePartOffset = 0x752;
constexpr int kMarkOffset = 0x950;

// Writes keys to one file and remembers failure. Once ok is false it stays false; later keys are
// still tried, but only the first failure is logged.
struct Writer {
  std::string file;
  bool ok = true;
  void put(const char* section, const char* key, const char* value) {
    bool written = false;
    try {
      written = plat::iniWriteString(section, key, value, file.c_str());
    } catch (const std::exception&) {
      written = false;  // a folder in the file's place
    }
    if (!written) {
      if (ok) _AddToLog(0, "CreateDebriefingINI", "%s could not be written", file.c_str());
      ok = false;
    }
  }
  void put(const char* section, const char* key, long long value) {
    // The longest value, -9223372036854775808, needs 20 characters and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    put(section, key, text);
  }
};

int32_t* stats(TUnit& u) { return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&u) + kStatFirst); }
// Parts lie 16 bytes apart; memcpy reads the two bytes without relying on alignment.
int16_t damagePart(const TUnit& u, int k) {
  int16_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&u) + kDamagePartOffset + 16 * k, 2);
  return v;
}

// The campaign file of the target root. A file that exists only in the
// source root is copied over first, so that the source is never changed.
std::string campaignFile() {
  const char* dir = GetDataDir(0);
  if (!dir) return {};
  const std::string target = std::string(dir) + "BR_Campaign.ini";
  const std::string linuxTarget = plat::resolvePath(target);
  // This must be settled before the first key is written, because that write could create a target
  // file without the source's other keys.
  if (!std::filesystem::exists(linuxTarget)) {
    const char* source = GetSourceDataDir(0);
    if (source && *source) {
      const std::string from = plat::resolvePath(std::string(source) + "BR_Campaign.ini");
      std::error_code ec;
      if (std::filesystem::exists(from)) std::filesystem::copy_file(from, linuxTarget, ec);
      if (ec) _AddToLog(0, "CreateDebriefingINI", "%s could not be copied", from.c_str());
    }
  }
  // The unresolved path is returned even if the copy failed; the resolved form serves only the
  // filesystem calls.
  return target;
}

bool networkGame() { return (_GameType & GAME_NETWORK) != 0; }

// The member whose tank number is b; without one, the last member looked at.
TUnit* memberWithTankNumber(const TPlatoon& p, int b) {
  // Stays null only if no start entry passes the MAXUNIT check.
  TUnit* found = nullptr;
  for (int m = 0; m < p.UnitCntStart && m < 8; ++m) {
    if (p.MemberStart[m] >= MAXUNIT) continue;
    found = &_Unit[p.MemberStart[m]];
    if (found->PlaceInPlatoonStart == b) return found;
  }
  return found;
}

// Writes the sections of one tank and its crew. It also changes the game data: ammunition counters
// may be zeroed and the driver's skill 2 is replaced.
void writeTank(Writer& d, Writer& campaign, TUnit& u, int b) {
  char section[32];
  std::snprintf(section, sizeof section, "Tank%d", b);
  int32_t* s = stats(u);
  // The factor is 10/65536, so a counter of 6553600 gives 1000.
  const int moved = static_cast<int>(static_cast<float>(s[kMoved]) * 0.000152587890625f);
  d.put(section, "Score", s[kScore]);
  d.put(section, "MoveDistance", moved);
  d.put(section, "Shot", s[kShots]);
  // Widening the first operand makes the whole sum 64-bit, so three large counters cannot
  // overflow.
  d.put(section, "DestroyedEnemy", static_cast<long long>(s[kKillsEnemy]) + s[kKillsEnemy + 1] + s[kKillsEnemy + 2]);
  d.put(section, "DestroyedOwn", static_cast<long long>(s[kKillsOwn]) + s[kKillsOwn + 1] + s[kKillsOwn + 2]);
  long long hits = 0;
  // The enemy and own hit counters are adjacent, so one loop covers indexes 6 to 11.
  for (int k = kHitsEnemy; k < kHitsOwn + 3; ++k) hits += s[k];
  d.put(section, "ShotHit", hits);
  for (int k = 0; k < 3; ++k) {
    char key[24];
    std::snprintf(key, sizeof key, "ShotHitEnemy%d", k);
    d.put(section, key, s[kHitsEnemy + k]);
    std::snprintf(key, sizeof key, "ShotHitOwn%d", k);
    d.put(section, key, s[kHitsOwn + k]);
  }
  // A minimum above the maximum means that no distance was recorded; both are then written as 0.
  const bool noHits = s[kDistMin] > s[kDistMax];
  d.put(section, "ShotDistMin", noHits ? 0 : s[kDistMin]);
  d.put(section, "ShotDistMax", noHits ? 0 : s[kDistMax]);
  d.put(section, "ShotDistAverage", s[kDistCount] ? s[kDistSum] / s[kDistCount] : 0);
  for (int k = 0; k < 6; ++k) {
    // Clears the counter in the unit itself, not just in the output.
    if (u.CampaignStatus) s[kAmmoStats + k] = 0;
    char key[16];
    std::snprintf(key, sizeof key, "Ammo%d", k);
    d.put(section, key, s[kAmmoStats + k]);
  }
  // The crew takes five consecutive entries, so the last one, CrewIndex + 4, must be in range.
  if (u.CrewIndex >= 0 && _Crew && u.CrewIndex + 4 < MAXCREW) {
    // Rounds to the nearest thousand (1499 gives 1, 1500 gives 2). It must precede the loop, which
    // writes this value as Skill2 of crew member 4.
    _Crew[u.CrewIndex + kDriver].FloatSkill[2] = static_cast<float>((moved + 500) / 1000);
    for (int i = 0; i < 5; ++i) {
      const MYCREWMEMBER& c = _Crew[u.CrewIndex + i];
      std::snprintf(section, sizeof section, "Tank%dCrew%d", b, i);
      for (int k = 0; k < 8; ++k) {
        char key[16];
        std::snprintf(key, sizeof key, "Skill%d", k);
        d.put(section, key, static_cast<int>(c.FloatSkill[k]));
      }
      if (u.CampaignStatus == 0 && !campaign.file.empty()) {
        char crew[64];
        std::snprintf(crew, sizeof crew, "Crew%c_%s", u.CampaignLetter, kStations[i]);
        campaign.put(crew, "Status", GetDamageStatus(&u, kStationDamageKind[i]));
      }
    }
  }
  // The section buffer is reused, so the final Status key lands in the damage section, not in the
  // tank's own.
  std::snprintf(section, sizeof section, "Tank%dDamage", b);
  for (int n = 2; n <= 33; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "Part%d", n);
    // Key numbers start at 2 but storage starts at 0: Part2 is entry 0 and Part33 is entry 31.
    d.put(section, key, damagePart(u, n - 2));
  }
  const uint8_t mark = reinterpret_cast<const uint8_t*>(&u)[kMarkOffset];
  // A State other than 1 gives 2 whatever the mark says.
  d.put(section, "Status", u.State != 1 ? 2 : mark ? 1 : 0);
}

// Pending goals are resolved first, so that the states written are current. One pass per priority
// numbers the player's goals without gaps, by priority and then by array index.
void writeGoals(Writer& d) {
  ResolvePendingMissionGoals();
  int number = 0;
  for (int p = 0; p < 4; ++p)
    for (int g = 0; g < MAXMISSIONGOAL; ++g) {
      const TMissionGoal& goal = _MissionGoal[g];
      if (!goal.Defined || goal.Nation != _PlayerNat || goal.Priority != p) continue;
      char section[32];
      std::snprintf(section, sizeof section, "MissionGoal%d", number++);
      d.put(section, "Priority", p);
      d.put(section, "Status", goal.GoalState);
      const char* word = GetMsgString(730 + goal.GoalState);
      std::string text = word ? word : "";
      text += ": ";
      // The length is bounded because the text may fill its array without a terminator.
      text.append(goal.Text, strnlen(goal.Text, sizeof goal.Text));
      d.put(section, "String", text.c_str());
    }
}

}  // namespace

// Returns 1 only if every attempted write to both files succeeded, and 0 at once without a data
// directory.
int _CreateDebriefingINI() {
  Writer campaign{campaignFile()};
  Writer d;
  if (const char* dir = GetDataDir(0)) d.file = std::string(dir) + "Debriefing.ini";
  if (d.file.empty()) {
    _AddToLog(0, "CreateDebriefingINI", "no data directory for Debriefing.ini");
    return 0;
  }
  const bool havePlatoon = _Unit && _Platoon && _PlayerPlatoon >= 0 && _PlayerPlatoon < MAXPLATOON;
  if (havePlatoon && !networkGame() && !_ai.NoTankReplace && !campaign.file.empty()) {
    const TPlatoon& p = _Platoon[_PlayerPlatoon];
    // Fuel is saved for the current members, while the tank sections further down use the
    // platoon's starting members.
    for (int m = 0; m < p.UnitCnt && m < 8; ++m) {
      if (p.Member[m] >= MAXUNIT) continue;
      const TUnit& u = _Unit[p.Member[m]];
      char section[16];
      std::snprintf(section, sizeof section, "Tank%c", u.CampaignLetter);
      if (u.CampaignStatus == 0) campaign.put(section, "Fuel", static_cast<int>(u.Fuel));
    }
  }
  std::error_code ec;
  // Keys are written one by one, so an old file would keep leftover sections, such as goals from a
  // mission that had more. The error code keeps a failed removal from throwing.
  std::filesystem::remove(plat::resolvePath(d.file), ec);
  const int nation = _PlayerNat == 1 ? 1 : 0;
  d.put("Scenario", "StartTime", _Timing[TIM_MISSION_START]);
  d.put("Scenario", "ActTime", _Timing[TIM_MISSION_TIME]);
  d.put("Scenario", "EndTime", _Timing[TIM_MISSION_END]);
  d.put("Scenario", "ArtilleryStrikes", _mg.ArtilleryStrikeCount[nation]);
  long long unused = 0;
  // Each nation has five consecutive entries; nation 1 uses 5 to 9.
  for (int k = 0; k < 5; ++k) unused += _Artillery[nation * 5 + k].Count;
  d.put("Scenario", "ArtilleryUnused", unused);
  // The extra zero byte terminates a name that fills the whole field.
  char name[sizeof _mg.ScenarioName + 1] = {};
  std::memcpy(name, _mg.ScenarioName, sizeof _mg.ScenarioName);
  d.put("Scenario", "ScenarioName", name);
  if (havePlatoon) {
    const TPlatoon& p = _Platoon[_PlayerPlatoon];
    for (int b = 0; b < p.UnitCntStart && b < 8; ++b)
      if (TUnit* u = memberWithTankNumber(p, b)) writeTank(d, campaign, *u, b);
  }
  writeGoals(d);
  d.put("Scenario", "Success", _mg.MissionResult == 1 ? 1 : 0);
  return d.ok && campaign.ok ? 1 : 0;
}
