// The multiplayer scenario. Multi.ini replaces the scenario's forces; every
// id, place and index it names is checked before use, and what does not fit
// is skipped with a log line.
#include "MultiPlayer.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "ai/core/coMyGlobals.h"
#include "ai/core/InstallPaths.h"
#include "ai/core/MainLoopAI.h"
#include "ai/data/CSVTables.h"
#include "ai/data/SCNFileLoader.h"
#include "ai/net/NetMessages.h"
#include "ai/world/BlockMaps.h"
#include "ai/world/Language.h"
#include "ai/world/PlayerPlatoon.h"
#include "ext/netlib/netlib.h"

namespace {

// Turns an ini file into zones, strikes, rules, platoons and units, places the platoons, and
// judges victory while the game runs. Zones are read before rules and platoons because both look
// zones up by id, and platoons before units because a unit names its platoon. A snapshot of the
// platoon and unit tables, taken separately, feeds respawns and ammunition refills; without it
// both do nothing. The host works out goal flags at its checks and sends them, and host and
// clients alike park flags in g_rules and act on them at their next check.
constexpr const char* kSource = "MultiPlayer";
constexpr int kStrikesPerNation = 5;
constexpr int kPlaceTries = 39;
constexpr int32_t kWarningAhead = 300000;
// Byte offsets into TUnit, end exclusive, so the block is 0x64 = 100 bytes. RestorePlatoonFromSave
// copies it raw, so a change to the TUnit layout ahead of these fields must move both numbers.
constexpr int kStatFirst = 0x181C, kStatEnd = 0x1880;  // debriefing statistics, Score included

MultiPlayerRules g_rules;
int32_t g_flagsSent = 0;  // every flag bit this host has sent
TPlatoon* g_savePlatoon = nullptr;
TUnit* g_saveUnit = nullptr;

int iniInt(const char* section, const char* key, int def, const char* file) {
  return static_cast<int>(plat::iniGetInt(section, key, def, file));
}

// The first match wins. X0 of zero marks an unused slot, so slots that loadZones left cleared
// cannot match. A result of -1 makes loadPlatoons skip the platoon and zoneHeldBy answer false.
int zoneWithId(int id) {
  if (!_MArea) return -1;
  for (int i = 0; i < MAXMULTIPLAYERAREA; ++i)
    if (_MArea[i].X0 != 0 && _MArea[i].ZoneID == id) return i;
  return -1;
}

// All four edges belong to the zone. A cleared zone contains nothing, not even the point 0,0,
// because of the X0 test.
bool inZone(const MULTIPLAYERAREA& z, int32_t x, int32_t y) {
  return z.X0 != 0 && x >= z.X0 && x <= z.X1 && y >= z.Y0 && y <= z.Y1;
}

// Sections must be numbered without a gap: the first one lacking Count ends the loop. A section
// that fails a check is passed over and uses up no strike slot.
void loadArtillery(const char* file) {
  std::memset(static_cast<void*>(_Artillery), 0, sizeof _Artillery);
  int used[2] = {0, 0};
  for (int n = 0;; ++n) {
    char section[32];
    std::snprintf(section, sizeof section, "Artillerie%d", n);
    const int count = static_cast<int32_t>(plat::iniGetInt(section, "Count", -1, file));
    if (count == -1) break;
    const int nation = static_cast<int32_t>(plat::iniGetInt(section, "Nation", -1, file));
    const int index = static_cast<int32_t>(plat::iniGetInt(section, "Index", -1, file));
    if (nation < 0 || nation > 1 || index < 0 || index >= _GunCSVCnt[nation] || !_GunCSV[nation]) {
      _AddToLog(0, "LoadMultiPlayerSCN", "%s: gun %d of nation %d unknown: skipped", section, index, nation);
      continue;
    }
    if (used[nation] >= kStrikesPerNation) {
      _AddToLog(0, "LoadMultiPlayerSCN", "%s: more than %d strikes for nation %d: skipped", section,
                kStrikesPerNation, nation);
      continue;
    }
    // Each nation owns a block of five entries, filled from its start. The third strike of nation
    // 1 goes to 1 * 5 + 2 = entry 7.
    TArtillery& a = _Artillery[nation * kStrikesPerNation + used[nation]++];
    const GUNCSV& gun = _GunCSV[nation][index];
    a.Gun = const_cast<GUNCSV*>(&gun);
    for (int kind = 0; kind < AMMOKINDS; ++kind) {
      // Walks the gun's ammunition rows from FirstAmmo to the row marked LastOfGun. The kind is
      // compared before the end mark so that the last row can still match. When no row has the
      // kind, the pointer stays null from the memset above.
      for (int r = gun.FirstAmmo; _AmmoCSV[nation] && r < _AmmoCSVCnt[nation]; ++r) {
        const AMMOCSV& ammo = _AmmoCSV[nation][r];
        if (ammo.AmmoKind == kind) {
          a.Ammo[kind] = const_cast<AMMOCSV*>(&ammo);
          break;
        }
        if (ammo.LastOfGun) break;
      }
    }
    a.Count = count;
    a.ParmB = a.ParmC = 4;
  }
}

void loadZones(const char* file) {
  for (int i = 0; i < MAXMULTIPLAYERAREA; ++i) {
    char section[32];
    std::snprintf(section, sizeof section, "Area%d", i);
    MULTIPLAYERAREA& z = _MArea[i];
    // Cleared before the section is looked up, so a zone of an earlier scenario does not survive
    // when this one leaves the slot out.
    z = MULTIPLAYERAREA{};
    const int x = iniInt(section, "x", -1, file);
    if (x == -1) continue;
    const int y = iniInt(section, "y", -1, file);
    const int w = iniInt(section, "breite", -1, file);
    const int h = iniInt(section, "hoehe", -1, file);
    // The ini counts in half cells, since a cell is 65536 units wide here. With x 10 and breite 4,
    // X0 is 327680 (cell 5) and X1 is 14 * 32768 = 458752 (cell 7).
    z.X0 = x * 32768;
    z.Y0 = y * 32768;
    z.X1 = (x + w) * 32768;
    z.Y1 = (y + h) * 32768;
    z.Kind = iniInt(section, "Type", 0, file);
    z.ZoneID = iniInt(section, "AreaID", -1, file);
  }
}

// Sets bits in modeBits by OR, so g_rules must be fresh when this runs. It also needs the zones in
// place, because the victory zones are kept as indices into _MArea.
void loadRules(const char* file) {
  const int timer = iniInt("All", "timer", 0, file);
  // The limit is an absolute mission time: a timer of 20 adds 20 * 61440 = 1228800 to the present
  // time. A timer of 0 means no limit.
  g_rules.timeLimit = timer ? _Timing[TIM_MISSION_TIME] + timer * 61440 : 0;
  if (g_rules.timeLimit) g_rules.modeBits |= 1;
  const int condition = static_cast<int32_t>(plat::iniGetInt("All", "Victory_condition", -1, file));
  const int value = iniInt("All", "Victory_value", 0, file);
  // zoneB is the zone nation 0 must hold and zoneA the one nation 1 must hold, as zoneHeldBy reads
  // them. Condition 1 gives one nation a target: zone 16 for nation 0 if the value is not zero,
  // else zone 32 for nation 1. Condition 2 gives both a target, and there nation 0 needs zone 32
  // and nation 1 zone 16.
  if (condition == 0) {
    g_rules.modeBits |= 2;
    g_rules.pointsNeeded = value;
  } else if (condition == 1 && value) {
    g_rules.modeBits |= 4;
    g_rules.zoneB = zoneWithId(16);
  } else if (condition == 1) {
    g_rules.modeBits |= 8;
    g_rules.zoneA = zoneWithId(32);
  } else if (condition == 2) {
    g_rules.modeBits |= 0x10;
    g_rules.zoneA = zoneWithId(16);
    g_rules.zoneB = zoneWithId(32);
  }
  g_rules.respawnTime = iniInt("All", "RespawnTime", 4, file) * 1024;
  g_rules.peaceResupply = static_cast<uint8_t>(iniInt("All", "Peace_Resupply", 0, file));
  g_rules.peaceRespawn = static_cast<uint8_t>(iniInt("All", "Peace_Respawn", 0, file));
  g_rules.aiGunner = static_cast<uint8_t>(iniInt("All", "AIGunner", 0, file));
}

// Section number and platoon index are the same, and gaps are allowed. A slot that is skipped
// keeps its empty name from the caller's memset, which is how later code knows it is unused.
void loadPlatoons(const char* file) {
  for (int i = 0; i < MAXPLATOON; ++i) {
    char section[32];
    std::snprintf(section, sizeof section, "Platoon%d", i);
    const int key = static_cast<int32_t>(plat::iniGetInt(section, "MultiPlayerID", -1, file));
    if (key == -1) continue;
    TPlatoon& p = _Platoon[i];
    const int area = static_cast<int32_t>(plat::iniGetInt(section, "AreaID", -1, file));
    const int zone = zoneWithId(area);
    if (zone < 0) {
      _AddToLog(0, "LoadMultiPlayerSCN", "%s: AreaID %d names no zone: skipped", section, area);
      continue;
    }
    p.PlayerKey = key;
    // A missing or odd nation becomes 0, so the value can index the two-entry nation tables.
    p.Nation = static_cast<int8_t>(iniInt(section, "Nation", -1, file) == 1 ? 1 : 0);
    p.PlatoonID = static_cast<int32_t>(plat::iniGetInt(section, "PlatoonID", -1, file));
    p.StartZone = static_cast<int8_t>(zone);
    const int face = static_cast<int32_t>(plat::iniGetInt(section, "Face", -1, file));
    // Degrees become a 16-bit angle in which a full turn wraps to 0: 90 gives 90 * 65536 / 360 =
    // 16384.
    p.Face = static_cast<uint16_t>(face * 65536 / 360);
    char name[64];
    plat::iniGetString(section, "Name", "", name, sizeof name, file);
    std::snprintf(p.Name, sizeof p.Name, "%.31s", name);
    if (!p.Name[0]) std::snprintf(p.Name, sizeof p.Name, "MP%d", i);  // a named slot marks the platoon in use
    p.Field1BC = p.DefendArea = p.AlwaysScript = -1;
    p.FirstScript = p.CurScript = p.CurRow = -1;
    // 0xFF marks a place as empty. Zero would name unit 0.
    std::memset(p.MemberStart, 0xFF, sizeof p.MemberStart);
  }
}

int platoonWithId(int id) {
  for (int i = 0; i < MAXPLATOON; ++i)
    if (_Platoon[i].Name[0] && _Platoon[i].PlatoonID == id) return i;
  return -1;
}

// The type of that name in the nation's table, -1 when there is none.
int unitTypeOf(const char* name, int nation) {
  for (int i = 0; _UnitCSV[nation] && i < _UnitCSVCnt[nation]; ++i)
    if (strcasecmp(_UnitCSV[nation][i].KeyName, name) == 0) return i;
  return -1;
}

// The section number is the unit's index in _Unit, and gaps are allowed. The checks come before
// the first write, so a skipped section leaves both its unit and its platoon untouched.
void loadUnits(const char* file) {
  for (int t = 0; t < MAXUNIT; ++t) {
    char section[32];
    std::snprintf(section, sizeof section, "Tank%d", t);
    const int id = static_cast<int32_t>(plat::iniGetInt(section, "PlatoonID", -1, file));
    if (id == -1) continue;
    const int platoon = platoonWithId(id);
    const int place = static_cast<int32_t>(plat::iniGetInt(section, "Position", -1, file));
    if (platoon < 0 || place < 0 || place > 7) {
      _AddToLog(0, "LoadMultiPlayerSCN", "%s: platoon %d, place %d unknown: skipped", section, id, place);
      continue;
    }
    TPlatoon& p = _Platoon[platoon];
    if (p.MemberStart[place] != 0xFF) {
      _AddToLog(0, "LoadMultiPlayerSCN", "%s: place %d of platoon %d is taken: skipped", section, place, id);
      continue;
    }
    char typeName[256];
    plat::iniGetString(section, "DataName", "", typeName, sizeof typeName, file);
    // The name is searched in the table of the platoon's nation, ignoring case. A unit therefore
    // cannot use a type of the other nation, and its own section has no say in the nation.
    const int type = unitTypeOf(typeName, p.Nation & 1);
    if (type < 0) {
      _AddToLog(0, "LoadMultiPlayerSCN", "%s: unit type %s unknown: skipped", section, typeName);
      continue;
    }
    p.MemberStart[place] = static_cast<uint8_t>(t);
    ++p.UnitCntStart;
    TUnit& u = _Unit[t];
    u.Nation = p.Nation;
    u.Platoon = static_cast<uint8_t>(platoon);
    u.PlaceInPlatoonStart = static_cast<uint8_t>(place);
    u.UnitType = static_cast<uint16_t>(type);
    u.Type = &_UnitCSV[p.Nation & 1][type];
  }
}

// Brings back the counts the unit had when the snapshot was taken, not a maximum from its type.
// Before a snapshot exists the present counts stay.
void restoreAmmunition(TUnit& u) {
  if (!g_saveUnit) return;
  std::memcpy(u.AmmoCount, g_saveUnit[UnitIndex(&u)].AmmoCount, sizeof u.AmmoCount);
}

// Posts a game message to this machine's player.
void post(int id) { SendGameMessage(6, 0, id, 0); }

// MissionResult is 1 for won and 2 for lost. Callers test it for 0 first, so the first verdict
// stands and later flags cannot turn it round.
void settle(bool won) {
  _mg.MissionResult = won ? 1 : 2;
  post(won ? 569 : 570);
}

// Runs on the host and on clients with the same flags, and each machine compares them with its own
// slot or nation to learn whether it won. With both time bits set, the state ends at 2 because
// time over is handled second.
void handleFlags(int32_t flags) {
  if (flags & MPGOAL_WARNING) {
    post(528);
    _mg.TimeLimitWarning = 1;
  }
  if (flags & MPGOAL_TIME_OVER) {
    post(529);
    _mg.TimeLimitWarning = 2;
  }
  // Bits 8-15 carry the winner's player slot: flags 0x0310 mean that slot 3 won. This branch
  // leaves decided unset, so goal checks go on after a win by points.
  if ((flags & MPGOAL_SCORE_WINNER) && _mg.MissionResult == 0) settle(((flags >> 8) & 0xFF) == arrPlayerMyIndex);
  if (flags & MPGOAL_NATION0_WINS) {
    post(545);
    if (_mg.MissionResult == 0) settle(_PlayerNat == 0);
    g_rules.decided = true;
  }
  if (flags & MPGOAL_NATION1_WINS) {
    post(546);
    g_rules.decided = true;
    if (_mg.MissionResult == 0) settle(_PlayerNat == 1);
  }
}

// Mode 4 asks whether nation 0 holds zoneB, mode 8 whether nation 1 holds zoneA. At least one of
// the nation's units in state 1 must be inside and none of the other nation's. An empty zone is
// held by nobody.
bool zoneHeldBy(int mode) {
  const int zone = mode == 4 ? g_rules.zoneB : g_rules.zoneA;
  const int nation = mode == 4 ? 0 : 1;
  if (zone < 0 || !_MArea || !_Unit) return false;
  bool own = false;
  for (int i = 0; i < MAXUNIT; ++i) {
    const TUnit& u = _Unit[i];
    if (!u.MultiPlayerUnit || u.State != 1 || !inZone(_MArea[zone], u.PosX, u.PosY)) continue;
    if (u.Nation != nation) return false;
    own = true;
  }
  return own;
}

// Adds up the scores of each platoon's members and returns the player slot of the best one that
// reached pointsNeeded, or -1. The sum is also stored in MultiPlayerScore, even below the mark. On
// a tie the platoon with the lower index stays ahead, because a later one must be strictly better.
int scoreLeader() {
  int best = -1;
  int32_t bestScore = 0;
  for (int i = 0; i < MAXPLATOON; ++i) {
    TPlatoon& p = _Platoon[i];
    if (!p.Name[0]) continue;
    int32_t score = 0;
    for (uint8_t m : p.MemberStart)
      if (m < MAXUNIT) score += _Unit[m].Score;
    p.MultiPlayerScore = score;
    // Needing 100 points, a score of 99 fails and 100 passes, as it is compared with 99.
    if (score > g_rules.pointsNeeded - 1 && (best < 0 || score > bestScore)) {
      best = i;
      bestScore = score;
    }
  }
  if (best < 0) return -1;
  // The goal flags name a player slot, not a platoon, so the platoon's PlayerKey is looked up
  // among the network ids. No match gives -1, and then no winner is announced.
  int32_t ids[32];
  ReadNetReInitIds(ids);
  for (int s = 0; s < 32; ++s)
    if (ids[s] == _Platoon[best].PlayerKey) return s;
  return -1;
}

}  // namespace

const MultiPlayerRules& MultiPlayerState() { return g_rules; }

void ResetMultiPlayer() {
  FreeMultiPlayerState();
  g_rules = MultiPlayerRules{};
  g_flagsSent = 0;
}

// The unit and platoon tables are wiped before the file is looked for, so a missing file leaves no
// forces at all. The result is 1 on every path and says nothing about success.
int LoadMultiPlayerSCN(const char* fileName) {
  _AddToLog(2, "LoadMultiPlayerSCN", nullptr);
  g_rules = MultiPlayerRules{};
  g_flagsSent = 0;
  if (!_Unit || !_Platoon || !_MArea) return 1;
  std::memset(static_cast<void*>(_Unit), 0, sizeof(TUnit) * MAXUNIT);
  std::memset(_Platoon, 0, sizeof(TPlatoon) * MAXPLATOON);
  char file[1024];
  if (!DataFilePath(0, fileName, file, sizeof file)) {
    _AddToLog(0, "LoadMultiPlayerSCN", "%s not found", fileName);
    return 1;
  }
  loadArtillery(file);
  _AddToLog(2, "LoadAreas", nullptr);
  loadZones(file);
  loadRules(file);
  _AddToLog(2, "LoadPlatoons", nullptr);
  loadPlatoons(file);
  _AddToLog(2, "LoadUnits", nullptr);
  loadUnits(file);
  int total = 0;
  for (int i = 0; i < MAXPLATOON; ++i)
    if (_Platoon[i].Name[0]) {
      PlaceMultiPlayerPlatoon(i);
      total += _Platoon[i].UnitCnt;
    }
  _mg.NetSendPeriod = static_cast<int8_t>(total);
  return 1;
}

// Lines the platoon up at right angles to its facing, two cells apart, through the middle of its
// start zone. Members are packed as they are placed: with places 0 and 3 filled, the units become
// numbers 0 and 1 in the row.
void PlaceMultiPlayerPlatoon(int index) {
  TPlatoon& p = _Platoon[index];
  _SendLogMessage(15, "Respawn %d  %d", index, _Timing[TIM_MISSION_TIME]);
  // Cuts the 16-bit heading down to a table index from 0 to 2047; 16384 becomes 512.
  const int a = p.Face >> 5;
  float dx = static_cast<float>(_mg.SinTab[a]), dy = static_cast<float>(_mg.CosTab[a]);
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length > 0.0f) dx /= length, dy /= length;
  const float px = -dy, py = dx;
  const MULTIPLAYERAREA& zone = _MArea[p.StartZone >= 0 && p.StartZone < MAXMULTIPLAYERAREA ? p.StartZone : 0];
  const int32_t cx = (zone.X0 + zone.X1) >> 1, cy = (zone.Y0 + zone.Y1) >> 1;
  p.UnitCnt = 0;
  for (uint8_t member : p.MemberStart) {
    if (member >= MAXUNIT) continue;
    const int k = p.UnitCnt;
    p.Member[p.UnitCnt++] = member;
    TUnit& u = _Unit[member];
    const float f = static_cast<float>(k - 2);
    // The third unit stands at the centre. For the fifth, f is 2, and with px at 1 the product is
    // -262144, so x lies 262144 units or four cells from the centre.
    int32_t x = cx - static_cast<int32_t>(std::trunc(f * px * -131072.0f));
    int32_t y = cy - static_cast<int32_t>(std::trunc(f * py * -131072.0f));
    // Moves the point to the middle of its cell: 0x5A1234 becomes 0x5A8000.
    x = (x & ~0xFFFF) | 0x8000;
    y = (y & ~0xFFFF) | 0x8000;
    const int cellX = x >> 16, cellY = y >> 16;
    if (!IsAreaFree(member, cellX - 1, cellY - 1, cellX + 1, cellY + 1)) {
      // If the cells around the place are not free, random directions are tried at a growing
      // distance. The radius is i / 2, so it begins at 0 and ends at 19 cells. When no try
      // succeeds the unit keeps its place in the row.
      for (int i = 1; i <= kPlaceTries; ++i) {
        const int r = i / 2;
        const int j = plat::rand15() >> 4;
        const int tx = cellX + ((_mg.SinTab[j] * r) >> 15);
        const int ty = cellY + ((_mg.CosTab[j] * r) >> 15);
        if (IsAreaFree(member, tx - 1, ty - 1, tx + 1, ty + 1)) {
          x = tx * 65536 + 0x8000;
          y = ty * 65536 + 0x8000;
          break;
        }
      }
    }
    u.PosX = u.PosX0 = x;
    u.PosY = u.PosY0 = y;
    u.Heading = p.Face;
    // SendUnitMsg packs a history entry, not PosX and PosY, so the history has to hold the start
    // position from the beginning.
    for (TPosHistory& h : u.PosHistory) {
      h.X = x;
      h.Y = y;
      h.Time = _Timing[TIM_MISSION_TIME];
    }
    InitMultiPlayerUnit(&u);
  }
  p.UnitCntStart = p.UnitCnt;
}

// Sets the start values that are not zero and counts on the rest being zero already. The position
// must be set beforehand, since the first track point is copied from it, and activation comes last
// so that it sees a filled record.
void InitMultiPlayerUnit(TUnit* unit) {
  TUnit& u = *unit;
  const int self = UnitIndex(unit);
  u.FuelLevel = 100;
  u.Fuel = u.Type ? static_cast<float>(u.Type->FuelCapacity) * 100.0f * 0.01f : 0.0f;
  u.Link50Dist = u.Link6CDist = 0x30000;
  u.Link50Unit = u.Link6CUnit = self;
  u.ShotDistMin = 0x7FFFFFFF;
  u.ShotDistMax = 0;
  u.TrackIndex = u.ReservedStrongPoint = u.Field11DC = 0xFF;
  u.LastShooter = -1;
  u.CrewIndex = -1;
  u.AimTask[0] = u.AimTask[1] = -1;
  u.Fired = u.EngageStyle = u.Hatch = u.DriveMode = u.MultiPlayerUnit = 1;
  u.LastOrder = 14;
  u.State = 1;
  u.Track[0][0] = u.PosX;
  u.Track[0][1] = u.PosY;
  // ZoneFlags of -1 means not yet checked. The first zone check then just records where the unit
  // stands, without a message or a refill.
  u.RequestedState = u.PrevState = u.ZoneFlags = -1;
  u.Sections = static_cast<TDriveSection*>(DriveSectionBlock(self));
  u.StateRequestForce[0] = 1;
  u.PlaceInPlatoon = u.PlaceInPlatoonStart;
  u.AmmoLevel = 100;
  for (int32_t& r : u.StateRequest) r = -1;
  ActivateUnit(unit);
}

// Copies both tables whole, so it belongs after loading and placement: a respawn puts units back
// exactly as they are now. The blocks are allocated once and overwritten by later calls.
void SaveMultiPlayerState() {
  if (!_Unit || !_Platoon) return;
  if (!g_savePlatoon)
    g_savePlatoon = static_cast<TPlatoon*>(myCalloc(static_cast<int>(sizeof(TPlatoon) * MAXPLATOON), "MainLoopAI",
                                                    __LINE__, "lpSavePlatoon", "TPlatoon", MEMID_SCENARIO));
  if (!g_saveUnit)
    g_saveUnit = static_cast<TUnit*>(myCalloc(static_cast<int>(sizeof(TUnit) * MAXUNIT), "MainLoopAI", __LINE__,
                                              "lpSaveUnit", "TUnit", MEMID_SCENARIO));
  if (g_savePlatoon) std::memcpy(g_savePlatoon, _Platoon, sizeof(TPlatoon) * MAXPLATOON);
  if (g_saveUnit) std::memcpy(g_saveUnit, _Unit, sizeof(TUnit) * MAXUNIT);
}

// The pointers are cleared so that a second call does nothing and the next save allocates again.
void FreeMultiPlayerState() {
  if (g_savePlatoon) myFree(g_savePlatoon, "MainLoopAI", 1166, "lpSavePlatoon");
  if (g_saveUnit) myFree(g_saveUnit, "MainLoopAI", 1167, "lpSaveUnit");
  g_savePlatoon = nullptr;
  g_saveUnit = nullptr;
}

// Runs both on the machine that starts a respawn and on those that receive the message, so they
// all return to their own snapshot. Does nothing without a snapshot or with an index out of range.
void RestorePlatoonFromSave(int platoon) {
  if (!g_savePlatoon || !g_saveUnit || !_Unit || !_Platoon || platoon < 0 || platoon >= MAXPLATOON) return;
  TPlatoon& p = _Platoon[platoon];
  p = g_savePlatoon[platoon];
  for (int m = 0; m < p.UnitCnt && m < 8; ++m) {
    const int i = p.Member[m];
    if (i >= MAXUNIT) continue;
    TUnit& u = _Unit[i];
    uint8_t stats[kStatEnd - kStatFirst];
    // The statistics are lifted out before the snapshot overwrites the unit and are put back
    // afterwards. Without this a respawn would reset the score that scoreLeader adds up.
    std::memcpy(stats, reinterpret_cast<uint8_t*>(&u) + kStatFirst, sizeof stats);
    u = g_saveUnit[i];
    std::memcpy(reinterpret_cast<uint8_t*>(&u) + kStatFirst, stats, sizeof stats);
    for (int j = 0; j < MAXUNIT; ++j) {
      const TUnit& other = _Unit[j];
      // Bit 0x20 is cleared in both directions between live units of opposing sides and set for
      // other pairs, empty slots included. Sides are compared, not nations, so two nations on one
      // side do not count as enemies.
      const bool enemies = u.State && other.State && _NatSide[u.Nation & 1] != _NatSide[other.Nation & 1];
      for (int32_t* cell : {&_SpottingMatrix[i][j], &_SpottingMatrix[j][i]})
        *cell = enemies ? (*cell & ~0x20) : (*cell | 0x20);
    }
    u.State = 8;
  }
}

// Counts while the platoon's first unit is in state 3, then respawns the whole platoon. The limit
// must be exceeded: with the default 4096 and steps of 100, the 41st step (4100) triggers it.
void UpdateRespawnTimer(TUnit* unit, int32_t step) {
  TUnit& u = *unit;
  if (u.PlaceInPlatoonStart != 0 || u.State != 3 || (u.ControlFlags & 2)) return;
  u.RespawnTimer += step;
  if (u.RespawnTimer > g_rules.respawnTime) {
    u.RespawnTimer = 0;
    SendRespawnMsg(u.Platoon);
  }
}

// The zone is judged by the lead's position, while flags and ammunition belong to the unit itself.
// Messages go out on a change of flags, and only for the first unit of the player's platoon.
int32_t CheckUnitInMultiPlayerAreas(TUnit* unit, const TUnit* lead) {
  TUnit& u = *unit;
  if (!lead) lead = unit;
  int32_t flags = 0;
  const int32_t resupply = u.Nation == 0 ? ZONE_RESUPPLY_NATION0 : ZONE_RESUPPLY_NATION1;
  const int32_t respawn = u.Nation == 0 ? ZONE_RESPAWN_NATION0 : ZONE_RESPAWN_NATION1;
  for (int i = 0; _MArea && i < MAXMULTIPLAYERAREA; ++i) {
    const MULTIPLAYERAREA& z = _MArea[i];
    if (!inZone(z, lead->PosX, lead->PosY)) continue;
    // A resupply zone of the unit's nation gives 0x40, or 0xC0 when peaceResupply is set. A
    // respawn zone gives 0x80, and only under peaceRespawn.
    if (z.Kind & resupply) flags |= 0x40 | (g_rules.peaceResupply ? 0x80 : 0);
    if (g_rules.peaceRespawn && (z.Kind & respawn)) flags |= 0x80;
  }
  const int32_t old = u.ZoneFlags;
  u.ZoneFlags = flags;
  if (old == -1 || old == flags) return flags;
  const bool notify = u.PlayerPlatoonMember && u.PlaceInPlatoon == 0;
  if (notify) {
    if ((old & 0x80) && !(flags & 0x80)) post(473);
    if (!(old & 0x80) && (flags & 0x80)) post(472);
    if ((old & 0x40) && !(flags & 0x40)) post(471);
  }
  // Ammunition is refilled on entering, not while staying. A unit must leave the zone and come
  // back for another refill.
  if (!(old & 0x40) && (flags & 0x40)) {
    restoreAmmunition(u);
    if (notify) post(470);
  }
  return flags;
}

void ReceiveMultiPlayerGoal(int32_t flags) { g_rules.goalFlags = flags; }
// The host handles its own flags through goalFlags just as a client handles received ones.
// g_flagsSent gathers the bits so that the next check can tell what is new.
void KeepSentMultiPlayerGoal(int32_t flags) {
  g_rules.goalFlags = flags;
  g_flagsSent |= flags;
  _mg.MultiPlayerGoalSent = g_flagsSent;
}

// Flags left from the last send or receipt are handled first, and once a nation has won nothing
// more is checked. Only the host goes on to work out new flags.
void CheckMultiPlayerGoals() {
  if (g_rules.decided) return;
  if (g_rules.goalFlags) {
    handleFlags(g_rules.goalFlags);
    g_rules.goalFlags = 0;
  }
  if (_GameType != GAME_HOST || g_rules.decided) return;
  int32_t flags = 0;
  bool timeOver = false;
  if (g_rules.timeLimit) {
    const int32_t ahead = g_rules.timeLimit - _Timing[TIM_MISSION_TIME];
    // timeLimitState lets the warning through once. With a limit shorter than 300000, such as a
    // timer of 4 (245760), it comes at the first check.
    if (ahead < kWarningAhead && g_rules.timeLimitState == 0) {
      g_rules.timeLimitState = 1;
      flags |= MPGOAL_WARNING;
    }
    if (ahead <= 0) {
      timeOver = true;
      g_rules.timeLimitState = 2;
    }
  }
  if (g_rules.modeBits & 2) {
    const int s = scoreLeader();
    // Slot 3 gives 0x310. The slot lies above the low byte, which is the part compared with the
    // bits already sent, so a change of leader alone sends nothing.
    if (s >= 0) flags |= MPGOAL_SCORE_WINNER | s << 8;
  }
  if (g_rules.modeBits & 4) {
    // 0x06 is time over plus a win for nation 1: nation 0 had to take the zone and ran out of
    // time. Time is tested first, so holding the zone at that same check comes too late. Mode 8
    // mirrors this with 0x05.
    if (timeOver) flags |= 0x06;
    else if (zoneHeldBy(4)) flags |= MPGOAL_NATION0_WINS;
  }
  if (g_rules.modeBits & 8) {
    if (timeOver) flags |= 0x05;
    else if (zoneHeldBy(8)) flags |= MPGOAL_NATION1_WINS;
  }
  // Both nations have a target here and nation 0 is tested first, so it wins if both hold theirs
  // at the same check. The time limit plays no part in this mode.
  if (g_rules.modeBits & 0x10) {
    if (zoneHeldBy(4)) flags |= MPGOAL_NATION0_WINS;
    else if (zoneHeldBy(8)) flags |= MPGOAL_NATION1_WINS;
  }
  // Each flag set goes out once it holds a bit not sent before: the warning,
  // the end of time and the victory each reach every machine once.
  if (flags & ~g_flagsSent & 0xFF) SendMultiPlayerGoal(flags);
}
