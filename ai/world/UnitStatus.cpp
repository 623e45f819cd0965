/*
 * Turns a unit's raw part states and crew records into the plain numbers its callers ask for.
 * GetDamageStatus picks its answer by kind: some kinds give bit masks, some a raw part state and
 * some a percentage, with small helpers reading the parts by one-based number. GetCrewSkill uses
 * the crew record at CrewIndex plus station, and falls back on the unit's experience when
 * CrewIndex is negative. The unit, _Crew and _mg are read and never changed here.
 */
#include "UnitStatus.h"

namespace {

constexpr int kCrewStations = 5;
constexpr int kSkillKinds = 8;
constexpr int kDriverStation = 4;
constexpr int kRadioStation = 3;

int partState(const TUnit* u, int part) { return u->Part[part - 1].PartState; }
// Parts 29 and 30 record in their fifth byte whether the hit was severe.
bool partSevere(const TUnit* u, int part) { return reinterpret_cast<const uint8_t*>(&u->Part[part - 1])[4] != 0; }
bool set(const TUnit* u, int part) { return partState(u, part) != 0; }

const MYCREWMEMBER* crewRecord(const TUnit* u, int station) {
  if (!_Crew || u->CrewIndex < 0 || station < 0 || station >= kCrewStations) return nullptr;
  const int index = u->CrewIndex + station;
  return index < MAXCREW ? &_Crew[index] : nullptr;
}

int driveStatus(const TUnit* u) {
  const int station = _mg.PlayerCrewStation;
  int bits = 0;
  if (partState(u, 1) == 3 && station != kDriverStation) bits |= 4;
  if (set(u, 6) || set(u, 22)) bits |= 3;
  if (set(u, 7) || set(u, 27) || (set(u, 29) && partSevere(u, 29))) bits |= 1;
  if (set(u, 8) || set(u, 28) || (set(u, 30) && partSevere(u, 30))) bits |= 2;
  return bits;
}

// Units outside the player's platoon answer 100 whatever their parts say. The deductions add up
// and stop at 0: parts 9 and 24 give 70 - 30 = 40, while 9, 24 and 25 would give -10 and return 0.
// Part 26 adds 10, so an otherwise whole unit returns 110.
int engineStatus(const TUnit* u) {
  if (!u->PlayerPlatoonMember) return 100;
  int v = set(u, 9) ? 70 : 100;
  if (set(u, 10)) v -= 20;
  if (set(u, 21)) v -= 20;
  if (set(u, 24)) v -= 30;
  if (set(u, 25)) v -= 50;
  if (set(u, 26)) v += 10;
  return v < 0 ? 0 : v;
}

}  // namespace

int GetCrewSkill(const TUnit* unit, int station, int kind) {
  if (!unit || kind < 0 || kind > kSkillKinds) return 0;
  // Kind 0 must take the fixed 256, which stands for 1.0 and ends the recursion. Other kinds scale
  // by station 0's kind 0 skill: 50 gives 56 + 200 = 256, so the skill passes unchanged.
  const int scale = kind == 0 ? 256 : GetCrewSkill(unit, 0, 0) * 112 / 100 + 200;
  if (unit->CrewIndex >= 0) {
    const MYCREWMEMBER* crew = crewRecord(unit, station);
    if (!crew) return 0;
    if (kind < kSkillKinds) return (crew->Skill[kind] * scale) >> 8;
    int sum = 0;
    for (int s : crew->Skill) sum += s;
    return (sum / kSkillKinds * scale) >> 8;
  }
  if (kind == 7) {
    const UNITCSV* type = unit->Type;
    const int typeBonus = type && (type->OptionFlags & 0x20) ? 1 : 0;
    return (unit->Experience >> 1) + (unit->Nation == 0 ? 6 : 5) + typeBonus;
  }
  return (unit->ExperienceValue * scale) >> 8;
}

int GetDamageStatus(const TUnit* u, int kind) {
  if (!u) return 0;
  const int station = _mg.PlayerCrewStation;
  switch (kind) {
    case 1: return driveStatus(u);
    case 2: return (partState(u, 2) == 3 && station != kRadioStation ? 4 : 0) | (set(u, 11) ? 1 : 0) | (set(u, 12) ? 2 : 0);
    case 3: case 4: case 5: case 6: case 7: return partState(u, kind - 2);
    case 8: return engineStatus(u);
    case 9: return (set(u, 17) ? 1 : 0) | (partState(u, 3) == 3 ? 4 : 0);
    case 10: return (set(u, 16) ? 1 : 0) | (partState(u, 3) == 3 ? 4 : 0);
    case 11: return set(u, 15) ? 1 : partState(u, 2) == 3 && station != kRadioStation ? 4 : 0;
    case 12: return set(u, 4) ? 200 : 100;
    case 13: return (set(u, 18) ? 40 : 100) - (set(u, 19) ? 30 : 0);
    case 14: {
      const int v = set(u, 20) ? 50 : 100;
      return set(u, 21) ? static_cast<int>(v * 0.8) : v;
    }
    case 15: return set(u, 26) ? 120 : 100;
    default: return kind;
  }
}
int _GetDamageStatus(const TUnit* unit, int kind) { return GetDamageStatus(unit, kind); }
