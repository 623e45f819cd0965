/*
 * Gives the engine access by unit number to the AI library's unit, type, platoon, crew, area and
 * spotting data. Most calls go through vxUnitRecord, which turns a bad number into null, or
 * through live, which also demands a nonzero State and a type; getters then fall back to a neutral
 * value and setters do nothing. Fields without a name in the AI's struct are reached by fixed byte
 * offsets, so these must match the library's record layout. State kept here is the player's unit
 * number, one saved order, the random seed and two text buffers that later calls overwrite.
 */
#include "AIRecordAccess.h"

#include <cstdio>
#include <cstring>

#include "ai/SarvathAI.h"
#include "platform/Platform.h"

// At -1 there is no player unit: vxUnitRecord gives null and the player functions return their
// defaults.
int32_t vxPlayerUnit = -1;

namespace {

// Unit record fields the AI's own struct does not name, by their byte offsets.
constexpr int kOwnVehicle = 139, kPlayerPlatoon = 140, kCrewIndex = 142, kMoveState = 143;
constexpr int kEngageMask = 144, kWingmanSelected = 200, kEngagedWord = 236, kAimChanged = 250;
constexpr int kSelectedAmmo = 296, kSmokeGun = 580, kViewpoint = 851, kSpeedLimit = 924;
constexpr int kTargetSlots = 940, kTargetSlotSize = 28, kComponents = 1816, kParts = 1868;
// Both sight bytes lie inside the part table at kParts, 16 bytes per part: 2092 = 1868 + 16 * 14
// and 2140 = 1868 + 16 * 17, the first bytes of parts 14 and 17.
constexpr int kMgSightDamaged = 2092, kGunnerSightDamaged = 2140, kPanelFlag = 2384;
constexpr int kSmokeRounds = 2904, kArmour = 3136, kModelPointers = 3552, kDestruction = 4100;
constexpr int kOrderState = 4692, kFlagByte = 6159, kAimPoint = 7740, kAimBearing = 7752;
constexpr int kMatrix = 7792, kCrewMarks = 8060;
// Type record fields.
constexpr int kTypeModel = 24, kTypeSecond = 36, kTypeKind = 48, kTypeLibrary = 68;
constexpr int kTypeLauncher = 428, kTypeFlagsA = 504, kTypeFlagsB = 506;
// Platoon record fields.
constexpr int kPlatoonMode = 1, kPlatoonCount = 2, kPlatoonMembers = 4, kPlatoonName = 60;

uint8_t* bytesOf(TUnit* u) { return reinterpret_cast<uint8_t*>(u); }

// Copying with memcpy lets a field have any type and alignment, where a cast pointer would break
// the aliasing rules.
template <class T>
T read(const void* base, int offset) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
  return v;
}
template <class T>
void write(void* base, int offset, T v) {
  std::memcpy(static_cast<uint8_t*>(base) + offset, &v, sizeof v);
}

// Use this rather than vxUnitRecord wherever the type record is read, since Type may be null.
TUnit* live(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u && u->State != 0 && u->Type ? u : nullptr;
}

const uint8_t* typeBytes(int unit) {
  TUnit* u = live(unit);
  return u ? reinterpret_cast<const uint8_t*>(u->Type.get()) : nullptr;
}

TPlatoon* platoonOf(int unit) {
  TUnit* u = vxUnitRecord(unit);
  if (!u || !_Platoon || u->Platoon >= MAXPLATOON) return nullptr;
  return &_Platoon[u->Platoon];
}

// Member n of the player's platoon (member number n, 0 the leader); -1 when none.
int playerPlatoonMember(int n) {
  TPlatoon* p = platoonOf(vxPlayerUnit);
  if (!p || n < 0 || n >= 8) return -1;
  const uint8_t* pb = reinterpret_cast<const uint8_t*>(p);
  // Member numbers are single bytes from kPlatoonMembers on; the cap keeps the scan within eight
  // of them whatever the count byte says.
  const int count = pb[kPlatoonCount] > 8 ? 8 : pb[kPlatoonCount];
  for (int k = 0; k < count; ++k) {
    const int unit = pb[kPlatoonMembers + k];
    TUnit* u = vxUnitRecord(unit);
    // The match is on the unit's own PlaceInPlatoon, not its position in the list, so the list may
    // be in any order.
    if (u && u->PlaceInPlatoon == n) return unit;
  }
  return -1;
}

// Room for one order: target, point X, point Y, heading.
int32_t g_savedOrder[4];
// Runs on from engine load through every mission; never reseeded by the game.
uint32_t g_random = 0x1FE25A9Bu;
char g_libraryName[64];
char g_label[96];

}  // namespace

int vxUnitCount() { return kUnitCount; }

TUnit* vxUnitRecord(int unit) { return _Unit && unit >= 0 && unit < kUnitCount ? &_Unit[unit] : nullptr; }

int vxUnitState(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u ? u->State : 0;
}

int vxUnitSide(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u ? u->Nation : 0;
}

int vxPlayerSide() { return vxUnitSide(vxPlayerUnit); }
bool vxUnitHasType(int unit) { return live(unit) != nullptr; }

// Positions are stored 0x8000 higher than they are handed out; vxStoreUnitMotion adds the same
// amount back, so the two must change together. Without a live unit the outputs are left
// untouched, so callers should preset them.
void vxUnitPosition(int unit, int32_t* x, int32_t* y, uint16_t* heading, uint16_t* gun) {
  TUnit* u = live(unit);
  if (!u) return;
  if (x) *x = u->PosX - 0x8000;
  if (y) *y = u->PosY - 0x8000;
  if (heading) *heading = u->Heading;
  if (gun) *gun = u->GunElevation;
}

int32_t vxUnitTurretAngle(int unit) {
  TUnit* u = live(unit);
  // The angle is returned signed: a stored 0xFFFF comes back as -1.
  return u ? static_cast<int16_t>(u->TurretAngle) : 0;
}

void vxStoreUnitMotion(int unit, int32_t x, int32_t y, int32_t height, uint16_t heading, uint16_t gun,
                       uint16_t turret) {
  TUnit* u = live(unit);
  if (!u) return;
  u->PosX = x + 0x8000;
  u->PosY = y + 0x8000;
  // Unlike X and Y, the height is stored without the 0x8000 shift.
  u->PosZ = height;
  u->Heading = heading;
  u->GunElevation = gun;
  u->TurretAngle = turret;
}

void vxSetUnitMatrix(int unit, const int32_t matrix[16]) {
  TUnit* u = vxUnitRecord(unit);
  if (!u || !matrix) return;
  // Converts 16.16 fixed point to float: 65536 becomes 1.0 and 32768 becomes 0.5.
  for (int i = 0; i < 16; ++i) write<float>(u, kMatrix + 4 * i, static_cast<float>(matrix[i]) / 65536.0f);
}

int vxUnitIsWrecked(int unit) {
  const uint8_t* d = vxUnitDestruction(unit);
  return d && (d[0] || d[1] || d[2]) ? 1 : 0;
}

void vxFlagUnit(int unit) {
  if (TUnit* u = vxUnitRecord(unit)) bytesOf(u)[kFlagByte] |= 1;
}

// Yields 1 when bit 2 is set and bit 0 is clear: a flag byte of 4 gives 1, 5 gives 0. As
// vxFlagUnit sets bit 0, a unit it has flagged gives 0 here.
int vxUnitFlagsCheck(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u && (bytesOf(u)[kFlagByte] & 5) == 4 ? 1 : 0;
}

// The stored limit counts just for units whose kPlayerPlatoon byte is set; others get 100, even if
// vxSetUnitSpeedLimit wrote a value for them.
float vxUnitSpeedLimit(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u && bytesOf(u)[kPlayerPlatoon] ? read<float>(u, kSpeedLimit) : 100.0f;
}

void vxSetUnitSpeedLimit(int unit, float limit) {
  if (TUnit* u = vxUnitRecord(unit)) write<float>(u, kSpeedLimit, limit);
}

int32_t vxUnitArmour(int unit, int structure, int sector) {
  TUnit* u = vxUnitRecord(unit);
  if (!u || structure < 0 || structure > 2) return 0;
  // Per structure four floats: sector 3 the first, 1 and 2 the second, 0 the third, 4 the fourth.
  static constexpr int kFloatOfSector[5] = {2, 1, 1, 0, 3};
  if (sector < 0 || sector > 4) return 0;
  const float v = read<float>(u, kArmour + 16 * structure + 4 * kFloatOfSector[sector]);
  // The fraction is dropped before scaling to 16.16, so 45.7 gives 45 * 65536 = 2949120. Whole
  // parts must stay below 32768 to fit the result.
  return static_cast<int32_t>(v) * 65536;
}

// Parameter order differs from storage order: he is at index 1 and apds at index 2. A bad unit
// number leaves the outputs untouched.
void vxUnitAmmoCounts(int unit, int32_t* ap, int32_t* apds, int32_t* he, int32_t* hes, int32_t* smoke) {
  TUnit* u = vxUnitRecord(unit);
  if (!u) return;
  if (ap) *ap = u->AmmoCount[0][0];
  if (he) *he = u->AmmoCount[0][1];
  if (apds) *apds = u->AmmoCount[0][2];
  if (hes) *hes = u->AmmoCount[0][3];
  if (smoke) *smoke = u->AmmoCount[0][4];
}

int32_t vxUnitSmokeRounds(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u ? read<int32_t>(u, kSmokeRounds) : 0;
}

// Returns 0 when the word at kSmokeGun is zero; otherwise 2 if the type's launcher field is zero
// and 1 if it is not.
int vxUnitSmokeLauncher(int unit) {
  TUnit* u = live(unit);
  if (!u || !read<uint32_t>(u, kSmokeGun)) return 0;
  return read<uint16_t>(u->Type.get(), kTypeLauncher) == 0 ? 2 : 1;
}

int vxUnitPartStatus(int unit, int part) {
  TUnit* u = vxUnitRecord(unit);
  if (!u || part < 0 || part >= 30) return 0;
  return bytesOf(u)[kParts + 16 * part] & 3;
}

// Packs 2 bits per component, 16 components to a 32-bit word. Component 20 is in the second word
// (offset 1820) at bits 8 and 9. The old bits are cleared first and the status is cut to 0..3, so
// neighbouring components keep their values.
void vxSetComponentDamage(int unit, int status, int component) {
  TUnit* u = vxUnitRecord(unit);
  if (!u || component < 0 || component >= 48) return;
  const int offset = kComponents + 4 * (component / 16);
  const int shift = 2 * (component % 16);
  uint32_t word = read<uint32_t>(u, offset);
  word = (word & ~(3u << shift)) | ((static_cast<uint32_t>(status) & 3u) << shift);
  write<uint32_t>(u, offset, word);
}

// Points into the unit record itself, so writes through it change the AI's data at once. The same
// holds for vxUnitDestruction.
uint32_t* vxUnitEngageMask(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u ? reinterpret_cast<uint32_t*>(bytesOf(u) + kEngageMask) : nullptr;
}

uint8_t* vxUnitDestruction(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u ? bytesOf(u) + kDestruction : nullptr;
}

int vxUnitViewpoint(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u ? bytesOf(u)[kViewpoint] : 0;
}
int vxUnitOwnVehicle(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u ? bytesOf(u)[kOwnVehicle] : 0;
}
int vxUnitPlayerPlatoon(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u ? bytesOf(u)[kPlayerPlatoon] : 0;
}

// Unlike vxUnitPosition, this writes zeros when there is no such unit.
void vxUnitAimPoint(int unit, int32_t* x, int32_t* y, int32_t* height) {
  TUnit* u = vxUnitRecord(unit);
  if (x) *x = u ? read<int32_t>(u, kAimPoint) : 0;
  if (y) *y = u ? read<int32_t>(u, kAimPoint + 4) : 0;
  if (height) *height = u ? read<int32_t>(u, kAimPoint + 8) : 0;
}

void vxSetUnitAimBearing(int unit, uint16_t bearing) {
  if (TUnit* u = vxUnitRecord(unit)) write<uint16_t>(u, kAimBearing, bearing);
}

uint16_t vxUnitModification(int unit, int slot) {
  TUnit* u = vxUnitRecord(unit);
  return u && slot >= 0 && slot < 8 ? u->Option[slot] : 0xFFFF;
}

void vxSetUnitModelPointers(int unit, uint32_t model, uint32_t turret, uint32_t gun) {
  TUnit* u = vxUnitRecord(unit);
  if (!u) return;
  write<uint32_t>(u, kModelPointers, model);
  write<uint32_t>(u, kModelPointers + 4, turret);
  write<uint32_t>(u, kModelPointers + 8, gun);
}

int vxUnitTargetSlot(int unit, int slot) {
  TUnit* u = vxUnitRecord(unit);
  if (!u || slot < 0 || slot > 1) return -1;
  const uint8_t* s = bytesOf(u) + kTargetSlots + kTargetSlotSize * slot;
  // The top bit of byte 3 marks the slot as filled; without it byte 0 is ignored and the result is
  // -1. Slot 1 starts at 940 + 28 = 968.
  return (s[3] & 0x80) ? s[0] : -1;
}

UNITCSV* vxUnitTypeRecord(int unit) {
  TUnit* u = live(unit);
  return u ? u->Type.get() : nullptr;
}

int vxUnitTypeKind(int unit) {
  const uint8_t* t = typeBytes(unit);
  return t ? t[kTypeKind] : -1;
}

int vxUnitIsInfantry(int unit) { return vxUnitTypeKind(unit) == 10 ? 1 : 0; }

// A unit in State 1 gives 0 before its kind is looked at, so vxUnitIsInfantry can return 1 for a
// unit that gives 0 here.
int vxUnitIsFootUnit(int unit) {
  if (vxUnitState(unit) == 1) return 0;
  const int kind = vxUnitTypeKind(unit);
  return kind == 10 || kind == 11 ? 1 : 0;
}

const char* vxUnitTypeName(int unit, int* nation) {
  const uint8_t* t = typeBytes(unit);
  if (!t) return nullptr;
  if (nation) *nation = vxUnitSide(unit);
  return reinterpret_cast<const char*>(t + kTypeModel);
}

const char* vxUnitTypeText(int unit) {
  const uint8_t* t = typeBytes(unit);
  return t ? reinterpret_cast<const char*>(t + kTypeSecond) : nullptr;
}

const char* vxPlayerTextureLibName() {
  const uint8_t* t = typeBytes(vxPlayerUnit);
  if (!t) return nullptr;
  // The field is 44 bytes (68..111); never read past it.
  std::snprintf(g_libraryName, sizeof g_libraryName, "%.43s", reinterpret_cast<const char*>(t + kTypeLibrary));
  const size_t n = std::strlen(g_libraryName);
  // Cuts the last four characters, as for a dot and a three-letter extension: an 8-character name
  // keeps its first 4. Names shorter than four stay whole.
  if (n > 3) g_libraryName[n - 4] = 0;
  return g_libraryName;
}

int vxPlayerTypeFlag() {
  const uint8_t* t = typeBytes(vxPlayerUnit);
  return t ? t[kTypeFlagsB] & 1 : 0;
}
// Flags A and B are bits 0 and 1 of the same byte, at 504; vxPlayerTypeFlag reads the one at 506.
int vxUnitTypeFlagA(int unit) {
  const uint8_t* t = typeBytes(unit);
  return t ? t[kTypeFlagsA] & 1 : 0;
}
int vxUnitTypeFlagB(int unit) {
  const uint8_t* t = typeBytes(unit);
  return t ? (t[kTypeFlagsA] >> 1) & 1 : 0;
}

MYCREWMEMBER* vxPlayerCrew() {
  TUnit* u = vxUnitRecord(vxPlayerUnit);
  if (!u || !_Crew) return nullptr;
  // The index byte is signed, so 0xFF reads as -1, meaning no crew.
  const int index = static_cast<int8_t>(bytesOf(u)[kCrewIndex]);
  return index < 0 ? nullptr : &_Crew[index];
}

int32_t vxCrewSkill(int station, int k) {
  MYCREWMEMBER* crew = vxPlayerCrew();
  if (!crew || station < 0 || station > 4 || k < 0 || k > 42) return 80;
  // The pointer steps by whole crew records, one per station, before the byte offset is applied;
  // skill k is the 32-bit value at 84 + 4 * k. Without a crew or with an index out of range the
  // answer is 80.
  return read<int32_t>(crew + station, 84 + 4 * k);
}

int vxPlayerPartStatus(int part) { return vxUnitPartStatus(vxPlayerUnit, part); }

int vxPlayerUnitCheck() {
  return vxUnitFlagsCheck(vxPlayerUnit) || vxPlayerPartStatus(4) == 3 || vxUnitIsWrecked(vxPlayerUnit) ? 1 : 0;
}

int vxPlayerSightDamaged() {
  TUnit* u = vxUnitRecord(vxPlayerUnit);
  return u && bytesOf(u)[kGunnerSightDamaged] ? 1 : 0;
}
int vxPlayerMgSightDamaged() {
  TUnit* u = vxUnitRecord(vxPlayerUnit);
  return u && bytesOf(u)[kMgSightDamaged] ? 1 : 0;
}

void vxMarkAimChanged() {
  if (TUnit* u = vxUnitRecord(vxPlayerUnit)) bytesOf(u)[kAimChanged] = 1;
}

int vxPlayerPlatoonMode() {
  TPlatoon* p = platoonOf(vxPlayerUnit);
  return p ? reinterpret_cast<const uint8_t*>(p)[kPlatoonMode] : 0;
}

const char* vxUnitPlatoonName(int unit) {
  TUnit* u = vxUnitRecord(unit);
  TPlatoon* p = platoonOf(unit);
  // Only the member at place 0 yields the platoon's name; the others give null.
  if (!u || !p || u->State == 0 || u->PlaceInPlatoon != 0) return nullptr;
  return reinterpret_cast<const char*>(p) + kPlatoonName;
}

// Writes into one shared buffer, so copy the text before the next call.
const char* vxUnitLabel(int unit, const char* (*text)(int id)) {
  TUnit* u = vxUnitRecord(unit);
  if (!u || u->State == 0) return nullptr;
  auto message = [text](int id) {
    const char* t = text ? text(id) : nullptr;
    return t ? t : "";  // an unknown message is an empty text
  };
  // The player is tested first because that unit may also have its kPlayerPlatoon byte set, and
  // would then get the numbered label.
  if (unit == vxPlayerUnit) {
    std::snprintf(g_label, sizeof g_label, "%s", message(793));
  } else if (bytesOf(u)[kPlayerPlatoon]) {
    std::snprintf(g_label, sizeof g_label, "%s %d", message(792), u->PlaceInPlatoon);
  } else {
    TPlatoon* p = platoonOf(unit);
    std::snprintf(g_label, sizeof g_label, "%.31s", p ? reinterpret_cast<const char*>(p) + kPlatoonName : "");
  }
  return g_label;
}

int vxWingmanNumber(int unit) {
  TUnit* u = vxUnitRecord(unit);
  if (!u || unit == vxPlayerUnit || !bytesOf(u)[kPlayerPlatoon]) return -1;
  return u->PlaceInPlatoon;
}

int vxIsWingmanSelected(int n) {
  // A missing member gives -1, which vxUnitRecord turns into null, so no separate check is needed.
  TUnit* u = vxUnitRecord(playerPlatoonMember(n));
  return u && u->State == 1 ? bytesOf(u)[kWingmanSelected] : 0;
}

void vxSelectWingman(int n) {
  TUnit* u = vxUnitRecord(playerPlatoonMember(n));
  // Selecting a member that is not in State 1 clears its mark instead.
  if (u) bytesOf(u)[kWingmanSelected] = u->State == 1 ? 1 : 0;
}

void vxDeselectWingman(int n) {
  if (TUnit* u = vxUnitRecord(playerPlatoonMember(n))) bytesOf(u)[kWingmanSelected] = 0;
}

// The first condition that holds decides the code: 1 for a missing member or one in State 0, 2, 3
// or 7, then 4 for the panel flag, 3 for a marked part, 2 for an engaged order, and 0 otherwise.
// Reordering the tests changes what is returned when several hold.
int vxPlatoonPanelInfo(int n) {
  TUnit* u = vxUnitRecord(playerPlatoonMember(n));
  if (!u) return 1;
  const int state = u->State;
  if (state == 0 || state == 2 || state == 3 || state == 7) return 1;
  const uint8_t* b = bytesOf(u);
  if (b[kPanelFlag]) return 4;
  // The whole byte counts here, while vxUnitPartStatus looks at its low two bits: a byte of 4
  // gives code 3 here but status 0 there.
  for (int part = 0; part < 30; ++part)
    if (b[kParts + 16 * part]) return 3;
  const int32_t order = read<int32_t>(u, kOrderState);
  if (order == 6 && vxUnitTargetSlot(playerPlatoonMember(n), 0) >= 0) return 2;
  if (order == 3 && read<int32_t>(u, kEngagedWord) != 0) return 2;
  return 0;
}

// Saving also clears the current order. A second save before a restore would therefore replace the
// saved order with whatever was set since, or with zeros.
void vxSaveOrderTarget() {
  g_savedOrder[0] = _mg.OrderTarget;
  g_savedOrder[1] = _mg.OrderPointX;
  g_savedOrder[2] = _mg.OrderPointY;
  g_savedOrder[3] = _mg.OrderHeading;
  _mg.OrderTarget = _mg.OrderPointX = _mg.OrderPointY = _mg.OrderHeading = 0;
}

void vxRestoreOrderTarget() {
  _mg.OrderTarget = g_savedOrder[0];
  _mg.OrderPointX = g_savedOrder[1];
  _mg.OrderPointY = g_savedOrder[2];
  _mg.OrderHeading = g_savedOrder[3];
}

void vxSetOrderTargetUnit(int unit) {
  // The top bit marks the value as a unit number, so unit 0 becomes 0x80000000 and stays distinct
  // from 0, no target. Unit 5 becomes 0x80000005.
  _mg.OrderTarget = unit < 0 ? 0 : static_cast<int32_t>(0x80000000u + static_cast<uint32_t>(unit));
}

int32_t vxSetVisibilityRange(int type, int32_t range, int32_t strength) {
  int32_t p = 100;
  if (type == 2 || type == 3) {
    const int s = strength < 1 ? 1 : strength > 3 ? 3 : strength;
    const int32_t base = s == 1 ? 85 : s == 2 ? 75 : 60;
    // The drop grows with range and reaches the full 100 - base at 20000. For strength 2 and range
    // 10000 it is 25 * 10000 / 20000 = 12 in whole numbers, so p is 88. Range is not clamped:
    // beyond 20000 the result falls below base.
    p = 100 - (100 - base) * range / 20000;
  }
  _mg.WeatherKind = type;
  _mg.WeatherPercent = p;
  return p;
}

int vxCurrentWeather(int32_t* a, int32_t* b) {
  const int current = _Weather.Current;
  if (current < 0 || current >= 7) return 0;
  const TWeatherRecord& r = _Weather.Record[current];
  if (a) *a = r.ValueA;
  if (b) *b = r.ValueB;
  return r.Kind;
}

// Three separate bits of _GameType, so more than one can hold: 12 means both network game and
// video playback.
int vxIsNetworkGame() { return (_GameType >> 2) & 1; }
int vxIsVideoPlayback() { return (_GameType >> 3) & 1; }
int vxIsVideoRecording() { return (_GameType >> 4) & 1; }

const char* vxAreaNameAt(int32_t mapX, int32_t mapY) {
  if (!_Area || !_Node) return nullptr;
  for (int i = 0; i < 128; ++i) {
    const TArea& a = _Area[i];
    if (!(a.Flags & 8)) continue;
    if (a.NodeA >= MAXNODE || a.NodeB >= MAXNODE) continue;
    const TNode& n1 = _Node[a.NodeA];
    const TNode& n2 = _Node[a.NodeB];
    // The two nodes are opposite corners in either order, so each axis is sorted first: X values
    // 900 and 300 give 300..900. Edges count as inside, and where areas overlap the lowest index
    // wins.
    const int32_t x0 = n1.X < n2.X ? n1.X : n2.X, x1 = n1.X < n2.X ? n2.X : n1.X;
    const int32_t y0 = n1.Y < n2.Y ? n1.Y : n2.Y, y1 = n1.Y < n2.Y ? n2.Y : n1.Y;
    if (mapX >= x0 && mapX <= x1 && mapY >= y0 && mapY <= y1) return a.Name;
  }
  return nullptr;
}

namespace {
bool unitPair(int i, int j) { return i >= 0 && i < kUnitCount && j >= 0 && j < kUnitCount; }
}  // namespace

// Rows of the matrix are observers, columns the units observed. The three functions test different
// bits of a cell: the top six here, bit 2 for vxPlayerSeesUnit and bit 0 for vxUnitSpotted.
int vxUnitSees(int i, int j) { return unitPair(i, j) && (_SpottingMatrix[i][j] & 0xFC000000) ? 1 : 0; }
int vxPlayerSeesUnit(int j) {
  return unitPair(vxPlayerUnit, j) && (_SpottingMatrix[vxPlayerUnit][j] & 4) ? 1 : 0;
}
int vxUnitSpotted(int observer, int target) {
  return unitPair(observer, target) && (_SpottingMatrix[observer][target] & 1) ? 1 : 0;
}

uint32_t vxRandom(uint32_t n) {
  g_random = g_random * 1103515245u + 12345u;
  // Uses the upper 16 bits, as the low bits of such a generator repeat quickly. From seed 1 the
  // state becomes 1103527590, its upper half is 16838, and n = 10 gives 8. Results never exceed
  // 65535, however large n is.
  return n ? (g_random >> 16) % n : 0;  // a zero range draws but never divides
}
// Passing this value to vxSeedRandom later repeats the same draws.
uint32_t vxRandomSeed() { return g_random; }
void vxSeedRandom(uint32_t seed) { g_random = seed; }

// Outputs stay untouched when the unit is not live or the slot is outside 0..4.
void vxUnitGunSlotInfo(int unit, int slot, int32_t* state, int32_t* target, int32_t* second, int32_t* exact,
                       int32_t* counter1, int32_t* counter2) {
  TUnit* u = live(unit);
  if (!u || slot < 0 || slot >= 5) return;
  if (state) *state = u->SlotState[slot];
  if (target) *target = u->AimWord[slot];
  if (second) *second = u->AimWordY[slot];
  if (exact) *exact = static_cast<int8_t>(u->AimFlag[slot]);
  if (counter1) *counter1 = u->AimTimer[slot];
  if (counter2) *counter2 = u->LoadTime[slot];
}

void vxSetUnitGunSlot(int unit, int slot, int32_t state, int32_t target) {
  TUnit* u = live(unit);
  if (!u || slot < 0 || slot >= 5) return;
  // State is kept in 8 signed bits, so values outside -128..127 do not survive; the target is
  // stored as passed.
  u->SlotState[slot] = static_cast<int8_t>(state);
  u->AimWord[slot] = target;
}

void vxUnitClassBytes(int unit, int32_t* requested, int32_t* standing) {
  TUnit* u = live(unit);
  // Outputs are written for State 1 alone, a narrower test than live makes.
  if (!u || u->State != 1) return;
  if (requested) *requested = static_cast<int8_t>(u->StanceCode);
  if (standing) *standing = u->InfStrength;
}

int vxUnitHatchState(int unit) {
  TUnit* u = vxUnitRecord(unit);
  return u ? u->Hatch & 3 : 0;
}

void vxSetUnitHatchState(int unit, int state) {
  TUnit* u = live(unit);
  // Replaces the low two bits and keeps the other six: 0xF5 with state 2 becomes 0xF6.
  if (u) u->Hatch = static_cast<uint8_t>((u->Hatch & ~3u) | (static_cast<unsigned>(state) & 3u));
}

// Tests bit 1, so hatch states 2 and 3 count as open.
int vxHatchOpen() { return (vxUnitHatchState(vxPlayerUnit) & 2) ? 1 : 0; }
