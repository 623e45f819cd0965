/*
 * Equips units with guns, ammunition records, round counts and armour, then answers and changes
 * those counts during play. LoadAmmoInit reads the share tables first, then runs prepareUnit on
 * each unit in use that has a type; this calls InitWeapons before setting armour and class fields.
 * The code shares one convention: an AmmoCount of zero or more is a number of rounds, while a
 * negative one is a link to an earlier gun slot. IsOutOfAmmo and ChangeAmmoCount therefore resolve
 * the slot through countSlot before they touch a count.
 */
#include "Weapons.h"
#include "ai/core/coMyGlobals.h"
#include "ai/core/CSVFileLoader.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/NumberTables.h"

#include <strings.h>

#include <cstring>

namespace {

// Indexed by gun slot: the option that must not be in the offered-but-not-fitted state for the gun
// to be mounted; -1 means the slot depends on no option.
constexpr int kSlotOption[UNIT_GUN_SLOTS] = {-1, 44, 42, 3, 43};
constexpr int kNoPzgr40Option = 4;
constexpr int kRadioOption = 38;
constexpr int kUnlimitedAmmoSwitch = 8;
constexpr int kDoubledKinds = 4;  // AP, HE, APDS and HE special rounds
constexpr int kArmourZones = ARMOURZONES;

struct ArmourOption {
  int option;
  uint16_t zones;  // bit k: zone k gets the extra
};
// Options may name the same zone, for example 1 and 40 both name zone 8. setArmour merges the
// masks with OR, so a zone gets its extra once at most.
constexpr ArmourOption kArmourOptions[] = {
    {1, 1u << 8}, {2, (1u << 1) | (1u << 5) | (1u << 9) | (1u << 10)}, {5, 1u << 1},
    {40, 0x1F00}, {41, 0x00FF},                                         {7, 1u << 8},
};
constexpr int kMeanArmourZones[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};

bool fitted(const TUnit* u, int option) { return GetUnitOptionState(u, option) == 3; }
// Not the opposite of fitted: a state other than 1 or 3 fails both tests, so a gun is left out
// only when its option is in state 1.
bool offeredNotFitted(const TUnit* u, int option) { return GetUnitOptionState(u, option) == 1; }

const char* campaignFile() {
  static char path[1024];
  if (!DataFilePath(0, "BR_Campaign.ini", path, sizeof path)) std::snprintf(path, sizeof path, "BR_Campaign.ini");
  return path;
}

bool availableAt(const AMMOCSV& a, int date) {
  return a.AvailableFrom == 0 || (a.AvailableFrom <= date && date <= a.AvailableUntil);
}

// The slot whose counts slot s uses; -1 for a broken link.
int countSlot(const TUnit* u, int s, int t) {
  // The link is relative to the slot: -2 in slot 3 means slot 1. The target must hold a real count
  // itself, so links are not followed in chains.
  const int32_t c = u->AmmoCount[s][t];
  if (c >= 0) return s;
  const int linked = s + c;
  if (linked < 0 || linked >= UNIT_GUN_SLOTS || u->AmmoCount[linked][t] < 0) {
    _AddToLog(0, "AmmoCount", "Unit %d slot %d kind %d: link %d refused", UnitIndex(u), s, t, c);
    return -1;
  }
  return linked;
}

bool validSlotKind(int s, int t) { return s >= 0 && s < UNIT_GUN_SLOTS && t >= 0 && t < AMMO_KINDS; }

bool unlimited(const TUnit* u) { return _mg.RealismSwitch[kUnlimitedAmmoSwitch] && u->PlayerPlatoonMember; }

// Ammunition by the scenario date; returns the default kind or AMMO_NONE.
int ammoByDate(TUnit* u, int slot, const AMMOCSV* first, const AMMOCSV* end) {
  const bool skipPzgr40 = offeredNotFitted(u, kNoPzgr40Option);
  int defaultKind = AMMO_NONE;
  for (int k = 0; k < AMMO_KINDS; ++k) {
    const AMMOCSV* found = nullptr;
    for (const AMMOCSV* a = first; a < end; ++a) {
      if (a->AmmoKind != k || !availableAt(*a, _mg.ScenarioDate)) continue;
      if (skipPzgr40 && strncasecmp(a->Name, "Pzgr. 40", sizeof a->Name) == 0) continue;
      // There is no break, so the last matching record in the gun's list wins when several of one
      // kind are available on the date.
      found = a;
    }
    u->Ammo[slot][k] = const_cast<AMMOCSV*>(found);
    if (found && defaultKind == AMMO_NONE) defaultKind = k;
  }
  return defaultKind;
}

// The player's tank: the rounds the campaign file lists for its main gun.
int ammoFromCampaign(TUnit* u, const AMMOCSV* first, const AMMOCSV* end) {
  const plat::IniReadBatch batch;
  int defaultKind = AMMO_NONE;
  for (int n = 0; n < 64; ++n) {
    char section[32], name[64];
    std::snprintf(section, sizeof section, "Tank%c_Ammo%d", u->CampaignLetter, n);
    // The first number without a name ends the list, so sections must run from 0 without gaps; an
    // unknown name is only logged and skipped.
    if (!plat::iniGetString(section, "Name", "", name, sizeof name, campaignFile())) break;
    const AMMOCSV* found = nullptr;
    // The length test rejects a name longer than the record's field, which strncmp alone would
    // accept once the field's characters match.
    for (const AMMOCSV* a = first; a < end && !found; ++a)
      if (strncmp(a->Name, name, sizeof a->Name) == 0 && std::strlen(name) <= sizeof a->Name) found = a;
    if (!found || found->AmmoKind >= AMMO_KINDS) {
      _AddToLog(0, "InitWeapons", "Ammo not found\n%s\nUnit:%d\nGun:%d", name, UnitIndex(u), 0);
      continue;
    }
    u->Ammo[0][found->AmmoKind] = const_cast<AMMOCSV*>(found);
    u->AmmoCount[0][found->AmmoKind] = static_cast<int32_t>(plat::iniGetInt(section, "Current", 0, campaignFile()));
    if (defaultKind == AMMO_NONE) defaultKind = found->AmmoKind;
  }
  return defaultKind;
}

void shareRounds(TUnit* u, int slot, const GUNCSV* gun) {
  const UNITCSV* type = u->Type;
  const int32_t f = type->AmmoCnt[slot];
  if (f < 1) {
    // Zero gives an empty slot; a negative value is copied to each kind as the link that countSlot
    // follows.
    for (int k = 0; k < AMMO_KINDS; ++k) u->AmmoCount[slot][k] = f;
    return;
  }
  // AmmoLevel acts as a percentage: 87 rounds at level 50 give 43.
  const int64_t total = int64_t{f} * u->AmmoLevel / 100;
  const bool smoke = strncasecmp(gun->ShortName, "sm", sizeof gun->ShortName) == 0;
  const int table = type->AmmoInitTable < 3 ? type->AmmoInitTable : 0;
  const int row = u->Experience < CSVTABLE_ROWS ? u->Experience : 0;
  int64_t shares = 0;
  for (int k = 0; k < AMMO_KINDS; ++k)
    if (u->Ammo[slot][k]) shares += smoke ? 1 : AmmoInitTab[table].Rows[row][k + 1];
  if (shares == 0) {
    _AddToLog(0, "InitWeapons", "%s %d", type->LongName, slot);
    return;
  }
  for (int k = 0; k < AMMO_KINDS; ++k) {
    if (!u->Ammo[slot][k]) continue;
    // Only kinds with a record take part, and fractions are dropped: a total of 43 with weights 3
    // and 1 gives 32 and 10, so the sum can fall short of the total.
    const int64_t part = smoke ? total / shares : AmmoInitTab[table].Rows[row][k + 1] * total / shares;
    u->AmmoCount[slot][k] = ClampToInt32(part);
  }
}

void setArmour(TUnit* u) {
  const UNITCSV* type = u->Type;
  uint16_t extra = 0;
  for (const auto& o : kArmourOptions)
    if (fitted(u, o.option)) extra |= o.zones;
  for (int k = 0; k < kArmourZones; ++k)
    u->Armour[k] = type->ArmourBase[k] + ((extra >> k) & 1 ? type->ArmourExtra[k] : 0.0f);
  // Must come before the mean, which reads zone 8 but not zone 12.
  if (u->Armour[12] > u->Armour[8]) u->Armour[8] = u->Armour[12];
  float sum = 0.0f;
  int n = 0;
  // Zones without armour are left out of the divisor: 80, 30 and 0 average to 55.
  for (int k : kMeanArmourZones)
    if (u->Armour[k] != 0.0f) sum += u->Armour[k], ++n;
  u->MeanArmour = n ? sum / static_cast<float>(n) : 0.0f;
}

void prepareUnit(TUnit* u) {
  const UNITCSV* type = u->Type;
  InitWeapons(u);
  // The order sets the priority: an unfitted radio overrides the type's flag, and being a player
  // unit overrides both.
  u->CanCommand = type->YesFlag ? 1 : 0;
  if (offeredNotFitted(u, kRadioOption)) u->CanCommand = 0;
  if (u->PlayerUnit) u->CanCommand = 1;
  u->HasOption8 = fitted(u, 8) ? 1 : 0;
  u->HasOption21 = fitted(u, 21) ? 1 : 0;
  setArmour(u);
  TPlatoon* p = _Platoon && u->Platoon < MAXPLATOON ? &_Platoon[u->Platoon] : nullptr;
  const bool foot = type->Kind == UNITKIND_INFANTRY;
  u->IsFootUnit = foot ? 1 : 0;
  if (p) p->NoFootMember = foot ? 0 : 1;
  u->InfStrength = type->Kind == UNITKIND_FOOT ? 2 : 5;
  if (foot) {
    u->TargetClass = 2;
    u->CoverAttribute = 8;
  } else if (type->ArmourBase[0] <= 0.0f) {
    u->TargetClass = 1;
    u->CoverAttribute = 7;
  } else {
    u->TargetClass = 0;
    u->CoverAttribute = 22;
  }
  u->HasBowMGAmmo = u->Ammo[1][AMMO_MG] ? 1 : 0;
}

}  // namespace

bool AmmoListOf(const TUnit* u, const GUNCSV* gun, const AMMOCSV** first, const AMMOCSV** end) {
  *first = *end = nullptr;
  const int nation = u->Nation == 1 ? 1 : 0;
  const AMMOCSV* table = _AmmoCSV[nation];
  const int count = _AmmoCSVCnt[nation];
  if (!gun || !table || gun->FirstAmmo >= count) return false;
  int last = gun->FirstAmmo;
  while (last < count - 1 && !table[last].LastOfGun) ++last;
  *first = table + gun->FirstAmmo;
  *end = table + last + 1;
  return true;
}

void InitWeapons(TUnit* u) {
  const UNITCSV* type = u->Type;
  if (!type) return;
  const int nation = u->Nation == 1 ? 1 : 0;
  for (int i = 0; i < UNIT_GUN_SLOTS; ++i) {
    const uint8_t mount = type->Mount[i].GunIndex;
    u->Gun[i] = nullptr;
    for (auto& a : u->Ammo[i]) a = nullptr;
    u->LoadedAmmo[i] = u->WantedAmmo[i] = AMMO_NONE;
    if (mount == 0xFF || !_GunCSV[nation] || mount >= _GunCSVCnt[nation]) continue;
    const GUNCSV* gun = &_GunCSV[nation][mount];
    if (kSlotOption[i] >= 0 && offeredNotFitted(u, kSlotOption[i])) continue;
    u->Gun[i] = const_cast<GUNCSV*>(gun);
    const AMMOCSV *first, *end;
    AmmoListOf(u, gun, &first, &end);
    int defaultKind;
    if (i == 0 && u->CampaignLetter && !_ai.NoTankReplace) {
      defaultKind = ammoFromCampaign(u, first, end);
    } else {
      defaultKind = ammoByDate(u, i, first, end);
      shareRounds(u, i, gun);
    }
    // Saved before the first load is taken below, so the starting count includes the round in the
    // breech.
    std::memcpy(u->AmmoCountStart[i], u->AmmoCount[i], sizeof u->AmmoCount[i]);
    if (defaultKind == AMMO_NONE) continue;
    u->LoadedAmmo[i] = u->WantedAmmo[i] = static_cast<int8_t>(defaultKind);
    ChangeAmmoCount(u, i, defaultKind, -1, 0);
  }
}

void LoadAmmoInit() {
  LoadAmmoInitCSV();
  if (!_Unit) return;
  for (int i = 0; i < MAXUNIT; ++i)
    if (_Unit[i].State != 0 && _Unit[i].Type) prepareUnit(&_Unit[i]);
  // Doubling follows the first load: with one round per load, 40 becomes 39 and then 78. Counts of
  // zero or less are skipped, since doubling a link would point it at another slot.
  if (_GameType & GAME_NETWORK) return;
  for (int i = 0; i < MAXUNIT; ++i) {
    TUnit& u = _Unit[i];
    if (u.State == 0 || u.PlayerPlatoonMember) continue;
    for (int s = 0; s < UNIT_GUN_SLOTS; ++s)
      for (int k = 0; k < kDoubledKinds; ++k)
        if (u.Ammo[s][k] && u.AmmoCount[s][k] > 0) u.AmmoCount[s][k] = ClampToInt32(int64_t{u.AmmoCount[s][k]} * 2);
  }
}

int IsOutOfAmmo(const TUnit* u, int s, int t) {
  if (!u || !validSlotKind(s, t) || !u->Gun[s] || !u->Ammo[s][t]) return 1;
  if (unlimited(u)) return 0;
  const int linked = countSlot(u, s, t);
  if (linked < 0) return 1;
  const int32_t c = u->AmmoCount[linked][t];
  // The last round has left the count but still sits in the breech, so the kind is not yet used
  // up.
  if (c == 0 && u->LoadedAmmo[linked] == t) return 0;
  return c <= 0 ? 1 : 0;
}

int ChangeAmmoCount(TUnit* u, int s, int t, int amount, int percent) {
  if (!u || !validSlotKind(s, t)) return 0;
  const int linked = countSlot(u, s, t);
  if (linked < 0) return 0;
  int32_t& count = u->AmmoCount[linked][t];
  if (unlimited(u)) return count;
  if (percent != 0) {
    // Here percent only selects this branch and amount is the percentage: amount 50 turns 30
    // rounds into 15. Amount must not be negative, as the result would be read as a link.
    count = ClampToInt32(int64_t{amount} * count / 100);
    return count;
  }
  const GUNCSV* gun = u->Gun[s];
  const int load = gun ? gun->RoundsPerLoad : 1;
  // Only the sign of amount matters, and zero adds a load. The load size comes from slot s's own
  // gun even when the count belongs to a linked slot.
  int64_t next = amount < 0 ? int64_t{count} - load : int64_t{count} + load;
  // A partial last load empties the count: 2 rounds less a load of 5 gives 0, not -3, which would
  // be a link.
  if (next < 0) next = 0;
  count = ClampToInt32(next);
  return count;
}
