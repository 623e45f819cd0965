/*
 * Links infantry platoons to the vehicles that carry them and settles which platoon, units and
 * view the player gets, writing the results into the shared _Platoon and _Unit tables. Both tables
 * must be filled first; without them the setup functions leave units and platoons alone.
 * InitPlayerPlatoon first determines _PlayerPlatoon, by player key in a network game and otherwise
 * by nation and variation, and then sets the view unit and the members' orders from it.
 * LogPlayerPlatoon reads that same index.
 */
#include "PlayerPlatoon.h"
#include "ai/core/coMyGlobals.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/SCNFileLoader.h"
#include "ext/netlib/netlib.h"

#include <strings.h>

#include <cstring>

namespace {

constexpr int kListedSlots = 32;
constexpr uint8_t kStateCarried = 6;

bool named(const TPlatoon& p) { return p.Name[0] != 0; }
// A platoon with none of its three variation flags set counts as present in all of them.
bool everyVariation(const TPlatoon& p) { return !p.Variation[0] && !p.Variation[1] && !p.Variation[2]; }

// Returns null for a place beyond the platoon's count or its eight slots, and for a unit number
// outside the unit table. Callers test the result instead of checking these limits themselves.
TUnit* member(const TPlatoon& p, int i) {
  if (i < 0 || i >= p.UnitCnt || i >= 8 || p.Member[i] >= MAXUNIT) return nullptr;
  return &_Unit[p.Member[i]];
}

int firstMemberKind(const TPlatoon& p) {
  const TUnit* u = member(p, 0);
  return u && u->Type ? u->Type->Kind : -1;
}

// Spreads the riders over the vehicles in turn, starting with the second one. With three vehicles,
// riders 0, 1, 2 and 3 go to vehicles 1, 2, 0 and 1.
void pairInfantry(TPlatoon& carrier, TPlatoon& infantry) {
  // An empty carrier would make the remainder below divide by zero.
  if (carrier.UnitCnt == 0) {
    _AddToLog(0, "InitLoadedInfantry", "%s has no vehicles to carry %s", carrier.Name, infantry.Name);
    return;
  }
  carrier.CarriesInfantry = 1;
  carrier.CarriedPlatoon = static_cast<uint8_t>(PlatoonIndex(&infantry));
  for (int k = 0; k < infantry.UnitCnt && k < 8; ++k) {
    TUnit* rider = member(infantry, k);
    TUnit* vehicle = member(carrier, (k + 1) % carrier.UnitCnt);
    if (!rider || !vehicle) continue;
    if (vehicle->CarriedCnt >= MAXLOADEDINF)
      _AddToLog(0, "ParseUnitChunk (LoadInfantry)", "LoadedInfantryCnt>=MAXLOADEDINF");
    else
      vehicle->Carried[vehicle->CarriedCnt++] = static_cast<int8_t>(UnitIndex(rider));
    rider->State = kStateCarried;
  }
}

int singleGamePlatoon(int nationality) {
  const int variation = ChunkLoaderVariation();
  for (int i = 0; i < MAXPLATOON; ++i) {
    const TPlatoon& p = _Platoon[i];
    if (named(p) && everyVariation(p) && (nationality == -1 || p.Nation == nationality)) return i;
  }
  for (int i = 0; i < MAXPLATOON; ++i) {
    const TPlatoon& p = _Platoon[i];
    // The variation is checked against the three flags before it is used as their index.
    const bool inVariation = variation >= 0 && variation < 3 && p.Variation[variation];
    if (named(p) && p.PlayerPlatoon && inVariation && p.Nation == nationality) return i;
  }
  _AddToLog(1, "LoadSCNFile", "No Playerplatoon found");
  // Slot 0 is the last resort, so callers can index _Platoon with the result without a further
  // test.
  return 0;
}

void chooseViewUnit(bool demo) {
  const TPlatoon& player = _Platoon[_PlayerPlatoon];
  if (!demo) {
    if (TUnit* u = member(player, 0)) u->ViewUnit = 1;
    return;
  }
  // The demo view tries the platoon of this name first, then a platoon of another nation, and
  // finally unit 0. A platoon whose first member is unusable is passed over and the search goes
  // on.
  const char* wanted = player.Nation == 0 ? "Alpha" : "Falke";
  for (int i = 0; i < MAXPLATOON; ++i)
    if (named(_Platoon[i]) && strcasecmp(_Platoon[i].Name, wanted) == 0)
      if (TUnit* u = member(_Platoon[i], 0)) {
        u->ViewUnit = 1;
        return;
      }
  for (int i = 0; i < MAXPLATOON; ++i)
    if (named(_Platoon[i]) && _Platoon[i].Nation != player.Nation)
      if (TUnit* u = member(_Platoon[i], 0)) {
        u->ViewUnit = 1;
        return;
      }
  _AddToLog(0, "InitPlayerPlatoon (DemoMode)", "No usable Platoon found");
  _Unit[0].ViewUnit = 1;
}

}  // namespace

void InitLoadedInfantry() {
  if (!_Platoon || !_Unit) return;
  int list[kListedSlots], n = 0;
  // Unnamed slots are left out, so neighbours in this list need not be neighbours in the table:
  // with only slots 0 and 3 named, platoon 3 directly follows platoon 0.
  for (int i = 0; i < kListedSlots && i < MAXPLATOON; ++i)
    if (named(_Platoon[i])) list[n++] = i;
  for (int j = 0; j < n; ++j) {
    TPlatoon& p = _Platoon[list[j]];
    if (!p.LoadedInfantry) continue;
    // The flag may stand on either partner. Infantry looks back to the platoon before it for its
    // vehicles; vehicles look ahead to the platoon after them for their infantry.
    if (firstMemberKind(p) == UNITKIND_INFANTRY) {
      if (j > 0) pairInfantry(_Platoon[list[j - 1]], p);
    } else if (j + 1 < n) {
      pairInfantry(p, _Platoon[list[j + 1]]);
    }
  }
}

namespace {

// The player keys decide: the platoon whose key is this machine's player's is
// the player platoon. Names and time-out counters of the players are set here.
void networkGamePlatoon() {
  int32_t ids[kListedSlots];
  ReadNetReInitIds(ids);
  // An index outside the id table falls back to the first entry.
  const int me = arrPlayerMyIndex >= 0 && arrPlayerMyIndex < kListedSlots ? arrPlayerMyIndex : 0;
  std::memset(_mg.PlayerName, 0, sizeof _mg.PlayerName);
  for (int i = 0; i < NET_MAX_PLAYERS; ++i) {
    // The last byte is not copied and stays zero from the clearing above, which terminates a name
    // of full length.
    std::memcpy(_mg.PlayerName[i], arrPlayerInfo[i].Name, sizeof _mg.PlayerName[i] - 1);
    arrPlayerInfo[i].TimeOut = _ai.NetTimeOut;
  }
  for (int i = 0; i < MAXPLATOON; ++i) {
    TPlatoon& p = _Platoon[i];
    if (!named(p)) continue;
    p.NetFlag = 0;
    // The first match wins, and -1 stands for a missing id and matches no platoon. The loop
    // continues after a match because NetFlag must be cleared for the remaining platoons too.
    if (_PlayerPlatoon < 0 && ids[me] != -1 && p.PlayerKey == ids[me]) _PlayerPlatoon = i;
  }
}

}  // namespace

// The table must have room for 32 ids; entries that are not listed stay at -1. Returns how many
// ids were read, or 0 if the path or the count is missing.
int ReadNetReInitIds(int32_t* table) {
  for (int i = 0; i < kListedSlots; ++i) table[i] = -1;
  char path[1024];
  if (!DataFilePath(0, "dpbr.ini", path, sizeof path)) return 0;
  int n = static_cast<int32_t>(plat::iniGetInt("DP-ReInit", "riPlayerNum", -1, path));
  if (n > kListedSlots) {
    _AddToLog(0, "ReadNetReInitIds", "%d ids listed, %d read", n, kListedSlots);
    n = kListedSlots;
  }
  for (int i = 0; i < n; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "riID%d", i);
    table[i] = static_cast<int32_t>(plat::iniGetInt("DP-ReInit", key, -1, path));
  }
  return n < 0 ? 0 : n;
}

int InitPlayerPlatoon(int gameType, int nationality, int demo) {
  // networkGamePlatoon takes a negative index to mean that no platoon has been found yet, so the
  // value of an earlier game must not remain.
  _PlayerPlatoon = -1;
  if (!_Platoon || !_Unit) return 1;
  const bool network = (gameType & GAME_NETWORK) != 0;
  if (network) {
    networkGamePlatoon();
    if (_PlayerPlatoon < 0) {
      // A game without a platoon for this player plays the single-game choice.
      _AddToLog(0, "InitPlayerPlatoon", "No platoon matches this player's key: single-game choice");
      _PlayerPlatoon = singleGamePlatoon(nationality);
    }
  } else {
    _PlayerPlatoon = singleGamePlatoon(nationality);
  }
  chooseViewUnit(demo != 0);
  const TPlatoon& p = _Platoon[_PlayerPlatoon];
  for (int i = 0; i < p.UnitCnt && i < 8; ++i) {
    TUnit* u = member(p, i);
    if (!u) continue;
    u->PlayerUnit = i == 0 ? 1 : 0;
    u->PlayerPlatoonMember = 1;
    // Crew numbers advance in steps of five per unit: member 0 gets 0, member 1 gets 5, member 7
    // gets 35.
    u->CrewIndex = static_cast<int8_t>(5 * i);
    // The leading unit gets mode 2, as do all members in a network game. In a single game the
    // others get mode 6.
    const int mode = i == 0 || network ? 2 : 6;
    u->OrderMode = u->FireMode = u->GotoThenMode = mode;
    if (demo) {
      // Demo units stand in a row along x, 0x10000 apart, so member 2 is placed at 0x48000.
      u->PosX = 0x28000 + i * 0x10000;
      u->PosY = 0x28000;
    }
  }
  return 1;
}

// Moves one member to the last place and closes the gap, keeping the order of the others: 4, 5, 6,
// 7 with i = 1 becomes 4, 6, 7, 5. An index outside the platoon changes nothing.
void MovePlatoonMemberToEnd(TPlatoon* p, int i) {
  const int n = p->UnitCnt < 8 ? p->UnitCnt : 8;
  if (i < 0 || i >= n) return;
  const uint8_t moved = p->Member[i];
  for (int k = i; k < n - 1; ++k) p->Member[k] = p->Member[k + 1];
  p->Member[n - 1] = moved;
  // Each unit stores its own place, so the places are renumbered to match the new order.
  for (int k = 0; k < n; ++k)
    if (p->Member[k] < MAXUNIT && _Unit) _Unit[p->Member[k]].PlaceInPlatoon = static_cast<uint8_t>(k);
}

void LogPlayerPlatoon() {
  if (!_Platoon || !_Unit || _PlayerPlatoon < 0 || _PlayerPlatoon >= MAXPLATOON) return;
  const TPlatoon& p = _Platoon[_PlayerPlatoon];
  AddStringToLog(" ");
  AddStringToLog("UnitCnt: %d", p.UnitCnt);
  for (int m = 0; m < p.UnitCnt && m < 8; ++m) {
    const TUnit* u = member(p, m);
    if (!u) continue;
    const UNITCSV* type = u->Type;
    AddStringToLog("  Unit %d: %.24s", m, type ? type->LongName : "");
    for (int s = 0; s < UNIT_GUN_SLOTS; ++s) {
      const GUNCSV* gun = u->Gun[s];
      if (!gun) continue;
      AddStringToLog("  Gun (%d): %.32s", s, gun->LongName);
      // Ammunition kinds without an entry for this gun are left out of the log.
      for (int k = 0; k < AMMO_KINDS; ++k)
        if (const AMMOCSV* a = u->Ammo[s][k]) AddStringToLog("    %8.16s: %d", a->Name, u->AmmoCount[s][k]);
    }
    AddStringToLog(" ");
  }
}
