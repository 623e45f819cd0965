// Campaign file keys read here:
//   [Campaign] UnitCount, PlayerTank (fifth character: the player's letter)
//   [Tank<L>] Status, Name (required), Fuel
//   [Tank<L>_extra<n>] UnitOption-Index        n = 0, 1, ... while present
//   [Crew<L>_<Station>] Commander Gunner Driver Loader RadioOp Engineering
//                       Spotting Moral, Name, RankShort, RankLong
#include "CampaignCrews.h"
#include "ai/core/coMyGlobals.h"
#include "ai/core/CSVFileLoader.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/CSVTables.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "PlayerPlatoon.h"

namespace {

// The order fixes the crew slot: member k of _Crew takes suffix k % 5, so reordering these names
// would move people to other stations.
constexpr const char* kStationSuffix[5] = {"_Commander", "_Loader", "_Gunner", "_Radioop", "_Driver"};
// Entry s fills Skill[s] of a crew member, so the order here must follow that array.
constexpr const char* kSkillKeys[8] = {"Commander", "Gunner",      "Driver",   "Loader",
                                       "RadioOp",   "Engineering", "Spotting", "Moral"};
constexpr int kMissingSkill = 50;
constexpr int kMaxExtras = 64;

// Leading digits with an optional sign, as the private-profile integer read
// takes them ("12abc" reads 12).
int32_t leadingNumber(const char* text) {
  // Digits accumulate unsigned, so an overlong number wraps instead of overflowing a signed value.
  // "-12abc" gives -12, and text without leading digits gives 0.
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') ++i;
  uint32_t n = 0;
  for (; text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10u + static_cast<uint32_t>(text[i] - '0');
  return static_cast<int32_t>(negative ? 0u - n : n);
}

// path has to be filled before the first read, as each method hands it to the ini reader.
struct Campaign {
  char path[1024];
  int32_t number(const char* section, const char* key, int def) const {
    return static_cast<int32_t>(plat::iniGetInt(section, key, def, path));
  }
  // The key's number, or false when the key is missing or empty.
  bool optionalNumber(const char* section, const char* key, int32_t* value) const {
    char text[64];
    if (!plat::iniGetString(section, key, "", text, sizeof text, path)) return false;
    *value = leadingNumber(text);
    return true;
  }
  void text(const char* section, const char* key, char* out, size_t size) const {
    plat::iniGetString(section, key, "", out, size, path);
  }
};

// The letter is the fifth character in upper case, so "tankc" gives 'C'. A shorter name or a
// letter outside A to H is logged and falls back to 'A'.
char playerLetter(const Campaign& c) {
  char tank[64];
  c.text("Campaign", "PlayerTank", tank, sizeof tank);
  const char letter = std::strlen(tank) >= 5 ? static_cast<char>(std::toupper(static_cast<unsigned char>(tank[4]))) : 0;
  if (letter >= 'A' && letter <= 'H') return letter;
  _AddToLog(0, "LoadCampaignINI", "PlayerTank '%s' names no tank A to H: tank A", tank);
  return 'A';
}

// Marks the listed options as fitted by setting bit 15 of the matching word: id 5 turns 0x0005
// into 0x8005. The compare masks that bit off, so an id listed twice still finds its word.
// Numbering must have no gaps, because the first missing index ends the list.
void fitExtras(const Campaign& c, TUnit& u, char letter) {
  for (int n = 0; n < kMaxExtras; ++n) {
    char section[32];
    std::snprintf(section, sizeof section, "Tank%c_extra%d", letter, n);
    int32_t id = 0;
    if (!c.optionalNumber(section, "UnitOption-Index", &id)) break;
    bool found = false;
    for (uint16_t& word : u.Option)
      if (static_cast<int>(word & 0x7FFF) == id) {
        word |= 0x8000;
        found = true;
        break;
      }
    if (!found) _AddToLog(0, "Option not found", "Unit: %d", UnitIndex(&u));
  }
}

// Returns false when the program was told to end.
bool takeOverTank(const Campaign& c, TUnit& u, char letter) {
  char section[16];
  std::snprintf(section, sizeof section, "Tank%c", letter);
  u.CampaignLetter = letter;
  u.CampaignStatus = static_cast<uint8_t>(c.number(section, "Status", 0));
  char name[32];
  c.text(section, "Name", name, sizeof name);
  if (!name[0]) {
    _AddToLog(0, "LoadCampaignINI", "%s not found in %s", section, c.path);
    plat::exitProcess(1);
    return false;
  }
  const int nation = u.Nation == 1 ? 1 : 0;
  const int index = UnitNameToCSVIndex(name, nation);
  // An unknown type is only logged; the unit then keeps the type it had, and its options are taken
  // from that one.
  if (index >= 0 && index < _UnitCSVCnt[nation] && _UnitCSV[nation]) {
    u.UnitType = static_cast<uint16_t>(index);
    u.Type = &_UnitCSV[nation][index];
  } else {
    _AddToLog(0, "LoadCampaignINI", "%s: unit type %s unknown", section, name);
  }
  if (int32_t fuel = 0; c.optionalNumber(section, "Fuel", &fuel)) u.Fuel = static_cast<float>(static_cast<uint32_t>(fuel));
  u.IsFootUnit = 0;
  // The option words are reset from the type before fitExtras runs, since it searches them by id
  // and this copy would wipe its marks.
  if (const UNITCSV* type = u.Type)
    for (int k = 0; k < UNITOPTIONS; ++k) u.Option[k] = type->OptionId[k];  // 0xFF stays an empty 0x00FF
  fitExtras(c, u, letter);
  return true;
}

// Needs the CampaignStatus that takeOverTank sets. Members past unitCount are zeroed, then those
// with a nonzero status go behind the active ones. With four tanks and one such member, UnitCnt
// ends at 3 while UnitCntStart stays 4.
void dropMembers(TPlatoon& p, int unitCount) {
  for (int j = unitCount; j < p.UnitCnt && j < 8; ++j)
    if (p.Member[j] < MAXUNIT) std::memset(static_cast<void*>(&_Unit[p.Member[j]]), 0, sizeof(TUnit));
  p.UnitCnt = p.UnitCntStart = static_cast<uint8_t>(unitCount);
  for (int j = 0; j < p.UnitCnt;) {
    TUnit* u = p.Member[j] < MAXUNIT ? &_Unit[p.Member[j]] : nullptr;
    if (!u || !u->CampaignStatus) {
      ++j;
      continue;
    }
    // j stays put after a move, because slot j has to be checked again with its new occupant; the
    // shrinking UnitCnt ends the loop.
    MovePlatoonMemberToEnd(&p, j);
    --p.UnitCnt;
    u->State = 0;
  }
}

// Crew member k sits in tank k / 5 at station k % 5, so k = 7 is the gunner of the second tank.
// The eight letters cover at most 40 members.
void readCrew(const Campaign& c, const char letters[8], int crewCount) {
  const int start = _ai.PlayerCrewScaleStart, end = _ai.PlayerCrewScaleEnd;
  for (int k = 0; k < crewCount; ++k) {
    MYCREWMEMBER& m = _Crew[k];
    char section[32];
    std::snprintf(section, sizeof section, "Crew%c%s", letters[k / 5], kStationSuffix[k % 5]);
    for (int s = 0; s < 8; ++s) {
      int skill = kMissingSkill;
      int32_t value = 0;
      if (c.optionalNumber(section, kSkillKeys[s], &value)) {
        const double v = value;
        // A file value is a percentage of the way from start to end: 25 with a scale of 20 to 80
        // gives 35. The default for a missing key is not scaled.
        skill = static_cast<int>(v * (end - start) * 0.01 + start);
        if (skill < 1) skill = kMissingSkill;
      }
      m.Skill[s] = skill;
    }
    c.text(section, "Name", m.Name, sizeof m.Name);
    c.text(section, "RankShort", m.RankShort, sizeof m.RankShort);
    c.text(section, "RankLong", m.RankLong, sizeof m.RankLong);
  }
}

}  // namespace

// For player 'C' the result is C, A, B, D, E, F, G, H. One test a round is enough, as next only
// grows and meets the player's letter at most once.
void CampaignTankLetters(char player, char letters[8]) {
  letters[0] = player;
  char next = 'A';
  for (int j = 1; j < 8; ++j) {
    if (next == player) ++next;
    letters[j] = next++;
  }
}

int LoadCampaignINI() {
  const plat::IniReadBatch batch;  // every tank, crew and extra of one file
  if (_GameType & GAME_NETWORK) return 1;
  if (!_Platoon || !_Unit || !_Crew || _PlayerPlatoon < 0 || _PlayerPlatoon >= MAXPLATOON) return 1;
  Campaign c;
  if (!DataFilePath(0, "BR_Campaign.ini", c.path, sizeof c.path)) std::snprintf(c.path, sizeof c.path, "BR_Campaign.ini");
  TPlatoon& p = _Platoon[_PlayerPlatoon];
  const int members = p.UnitCnt < 8 ? p.UnitCnt : 8;
  // The default of -1 tells a missing count from a real 0; a missing one means the whole platoon.
  int unitCount = c.number("Campaign", "UnitCount", -1);
  if (unitCount < 0) {
    _AddToLog(0, "LoadCampaignINI", "[Campaign] UnitCount in %s not found", c.path);
    unitCount = members;
  }
  if (unitCount > members) unitCount = members;
  char letters[8];
  CampaignTankLetters(playerLetter(c), letters);
  // Without replacement the units and the platoon's counts stay as they are, but the crews are
  // still read for unitCount tanks.
  if (!_ai.NoTankReplace) {
    for (int j = 0; j < unitCount; ++j)
      if (p.Member[j] < MAXUNIT && !takeOverTank(c, _Unit[p.Member[j]], letters[j])) return 1;
    dropMembers(p, unitCount);
  }
  // Crews are counted from unitCount, not from the reduced UnitCnt, so tanks moved to the end by
  // dropMembers keep their five slots and later crews do not shift.
  int crewCount = unitCount * 5;
  if (crewCount > MAXCREW) {
    _AddToLog(0, "LoadCampaignINI", "CrewCnt>MAXCREWMEMBER (%d>%d)", crewCount, MAXCREW);
    crewCount = MAXCREW;
  }
  readCrew(c, letters, crewCount);
  return 1;
}
