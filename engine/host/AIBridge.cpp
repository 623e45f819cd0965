// The engine's side of the shared game state: the AI's start and stop, the
// landscape handed to it, and the per-frame synchronisation of the 64 units
// with their 3-D actors.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "EngineHost.h"
#include "HostNeighbours.h"
#include "ai/SarvathAI.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/vxcore.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"

// State shared by the functions below. vxStartAI allocates its two per-unit arrays and vxStopAI
// frees them, so code that can run outside that span tests the pointers first.
BridgeState bridge;

namespace {

// Converts to 16.16 fixed point, cutting towards zero: F(-0.5) is -32768 and F(2.0) is 131072.
constexpr int32_t F(double v) { return static_cast<int32_t>(v * 65536.0); }

// The telling rows of the turret flight; rows between them follow by the same
// steps (linear), except rows 1..15, where x moves back by 0.5 every second step.
struct TellingRow {
  int row;
  // In the argument order of vxSetPartTransform. The first three are 16.16 values; the sixth has
  // the unit's turret angle added when it is applied.
  int32_t v[6];
};
// Row numbers must rise strictly from 0 to 63: buildFlight divides by the gap between neighbours,
// and a row outside the span would stay zero.
constexpr TellingRow kTelling[] = {
    {0, {0, 0, 0, 0, 0, 0}},
    {1, {F(-0.5), 0, F(2.0), 0, 0, 0x2000}},
    {2, {F(-0.5), 0, F(4.0), 0, 0, 0x4000}},
    {3, {F(-1.0), 0, F(6.0), 0, 0x2000, 0x6000}},
    {7, {F(-2.0), 0, F(14.0), 0, 0x2000, 0xE000}},
    {8, {F(-2.0), 0, F(16.0), 0, 0x4000, 0x10000}},
    {15, {F(-2.0), 0, F(30.0), 0, 0x4000, 0x1E000}},
    {16, {F(-2.5), 0, F(28.0), 0, 0x2000, 0}},
    {19, {F(-3.0), 0, F(22.0), 0x2000, 0x2000, 0}},
    {24, {F(-4.0), 0, F(10.0), 0x4000, 0, 0}},
    {29, {F(-5.0), 0, 0, 0x2000, 0, 0}},
    {31, {F(-7.0), 0, F(-4.0), 0x2000, 0x2000, 0}},
    {32, {F(-8.0), 0, F(-4.0), 0x2000, 0x4000, 0x1C000}},
    {36, {F(-12.0), 0, F(-8.0), 0, 0x6000, 0x1F333}},
    {37, {F(-12.0), 0, F(-8.0), 0, 0x6000, 0}},
    {63, {F(-12.0), 0, F(-8.0), 0, 0x6000, 0}},
};

// A struct around the array, because a function cannot return a bare array.
struct FlightTable {
  int32_t rows[64][6];
};

// Fills the rows between two telling rows by linear interpolation. From row 8 to 15 the third
// column goes from 16.0 to 30.0, so row 9 gets 16.0 + 14.0 * 1 / 7 = 18.0. Multiplying before
// dividing keeps the fraction that a rounded per-step value would lose.
constexpr FlightTable buildFlight() {
  FlightTable t{};
  constexpr int n = sizeof kTelling / sizeof kTelling[0];
  for (int k = 0; k + 1 < n; ++k) {
    const TellingRow& a = kTelling[k];
    const TellingRow& b = kTelling[k + 1];
    // Both ends are included. An inner telling row is written twice with the same values, and the
    // last pair fills row 63.
    for (int r = a.row; r <= b.row; ++r)
      for (int c = 0; c < 6; ++c)
        t.rows[r][c] = a.v[c] + static_cast<int32_t>(static_cast<int64_t>(b.v[c] - a.v[c]) * (r - a.row) / (b.row - a.row));
  }
  // Replaces the interpolated x by a staircase: rows 1 and 2 give -0.5, rows 3 and 4 give -1.0,
  // and from row 7 on the cap of 4 holds it at -2.0. This agrees with the telling rows in that
  // span.
  for (int r = 1; r <= 15; ++r) {
    const int half = (r + 1) / 2;
    t.rows[r][0] = -F(0.5) * (half > 4 ? 4 : half);
  }
  return t;
}
constexpr FlightTable kFlight = buildFlight();

// Modification codes in table order, and their modification numbers (0 never, -1 always).
constexpr int kModificationCodes[] = {0x5B, 0x5C, 0x5D, 0x0B, 0x5F, 0x60, 0x61, 0x62,
                                      0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69};
// Codes 0x65, 0x68 and 0x69 stand in the list above but have no case here, so they fall to 0 and
// vxUnitPartCheck rejects them.
int modificationNumber(int code) {
  switch (code) {
    case 0x5B: return 1;
    case 0x5C: return 2;
    case 0x0B: return 3;
    case 0x5D: return 5;
    case 0x5F: return 21;
    case 0x60: return 38;
    case 0x61: return 20;
    case 0x62: return 40;
    case 0x63: return 41;
    case 0x64: return 39;
    case 0x66: case 0x67: return -1;
    default: return 0;
  }
}

// States in which a unit is given an actor and updated. State 8 is absent because vxSyncUnits
// turns it into 1 before asking.
bool keepsActor(int state) { return state == 1 || state == 2 || state == 3 || state == 7; }

SceneNeighbours& scene() { return hostNeighbours.scene; }

// The main file is named after the unit type; a missing type name leaves just the extension. The
// fallback depends on side and kind, with kind 10 sharing one infantry model on both sides.
void modelFileNames(int unit, std::string* file, std::string* fallback) {
  const char* name = vxUnitTypeName(unit, nullptr);
  *file = std::string(name ? name : "") + ".vxf";
  const bool infantry = vxUnitTypeKind(unit) == 10;
  if (vxUnitSide(unit) == 0) *fallback = infantry ? "infantryG.vxf" : "tiger3.vxf";
  else *fallback = infantry ? "infantryG.vxf" : "m4.vxf";
}

// The actor part whose model object has this kind, null when there is none.
ActorPart* partOfKind(ScapeActor* actor, int kind) {
  if (!actor || !actor->parts || !actor->model) return nullptr;
  const uint32_t count = actor->model->objectCount;
  for (uint32_t i = 0; i < count; ++i) {
    // Parts are indexed in step with the model's objects, so the part array must hold at least
    // objectCount entries.
    ActorPart* part = actor->parts.get() + i;
    if (part->object && part->object->kind == kind) return part;
  }
  return nullptr;
}

ScapeActor* actorOf(void* movingObject) { return movingObject ? vxNeighbour(scene().actorOf, movingObject) : nullptr; }

// The gun at its lowest elevation, also as the aimed one.
void lowerGun(void* movingObject) { vxNeighbour(hostNeighbours.vehicles.setGunElevation, movingObject, -F(1.0)); }

// Gives 0, 0, 0 when there is no actor, so callers need no test of their own.
void actorPosition(void* movingObject, int32_t* x, int32_t* y, int32_t* z) {
  ScapeActor* a = actorOf(movingObject);
  *x = a ? a->position[0] : 0;
  *y = a ? a->position[1] : 0;
  *z = a ? a->position[2] : 0;
}

// Used by both destruction paths, with effect 49 from updateUnit and 46 from
// vxUnitDestructionStep. The same number selects the sound and the visible effect.
void wreckEffects(int unit, void* movingObject, int effect) {
  int32_t x, y, z;
  actorPosition(movingObject, &x, &y, &z);
  lowerGun(movingObject);
  vxNeighbour(hostNeighbours.sound.playEffectAt, effect, x, y, z, 0);
  vxNeighbour(scene().spawnEffect, effect, x, y, z);
  if (ScapeActor* a = actorOf(movingObject); a && a->model) vxPaintModelWreck(a->model.get());
}

bool sunk(void* movingObject) { return vxNeighbour(hostNeighbours.vehicles.hasSunk, movingObject); }

void createActor(int i) {
  // Set before the loading below, so a unit whose model cannot be loaded keeps a null table entry
  // and is not tried again on the next frame.
  bridge.actorCreated[i] = 1;
  TUnit* u = vxUnitRecord(i);
  // Positions are 16.16 with the tile origin half a tile off. PosX 0x5C000 less 0x8000 is 0x54000:
  // tile 5, and a fraction of 0x4000 that becomes 0x100000 after the shift by 6.
  const int32_t tileX = (u->PosX - 0x8000) >> 16, tileY = (u->PosY - 0x8000) >> 16;
  const int32_t subX = ((u->PosX - 0x8000) & 0xFFFF) << 6, subY = ((u->PosY - 0x8000) & 0xFFFF) << 6;
  const int32_t height = u->PosZ << 2;
  std::string file, fallback;
  modelFileNames(i, &file, &fallback);
  const char* second = vxUnitTypeText(i);
  const int kind = vxUnitTypeKind(i);
  void* object = nullptr;
  int model = -1;
  if (kind == 10) {
    model = vxNeighbour(scene().loadUnitModel, file.c_str(), fallback.c_str(), second);
    if (model >= 0) object = vxNeighbour(scene().createUnitActor, tileX, tileY, subX, subY, height, 0, model, 3, i);
    ModelImage* image = model >= 0 ? vxNeighbour(scene().modelOf, model) : nullptr;
    vxSetUnitModelPointers(i, image ? plat::arenaOffset(image->objects()) : 0, 0, 0);
  } else {
    const bool own = vxUnitOwnVehicle(i) != 0;
    if (own) {
      vxPlayerUnit = i;
      // A platoon number out of range, or a missing platoon table, gives null and hence a member
      // count of 0.
      TPlatoon* p = _Platoon && u->Platoon < MAXPLATOON ? &_Platoon[u->Platoon] : nullptr;
      bridge.platoonCount = p ? (p->UnitCnt > 8 ? 8 : p->UnitCnt) : 0;
      for (int k = 0; k < bridge.platoonCount; ++k) bridge.platoonMembers[k] = p->Member[k];
      vxNeighbour(hostNeighbours.vehicles.loadCockpits, second);
    }
    model = vxNeighbour(scene().loadUnitModel, file.c_str(), fallback.c_str(), second);
    if (model >= 0) {
      // The player's own vehicle is created with zero offsets and height and with its heading
      // doubled; other vehicles get their offsets and height, and 0 in the heading's place.
      object = own ? vxNeighbour(scene().createUnitActor, tileX, tileY, 0, 0, 0,
                                 static_cast<int32_t>(u->Heading) * 2, model, 1, i)
                   : vxNeighbour(scene().createUnitActor, tileX, tileY, subX, subY, height, 0, model, 2, i);
    }
    if (own) {
      bridge.playerVehicle = object;
      bridge.playerModel = model;
      if (vxUnitViewpoint(i)) {
        bridge.viewpointStartX = tileX, bridge.viewpointStartY = tileY;
        bridge.viewpointOther = 0;
      }
      vxNeighbour(hostNeighbours.vehicles.openHatch);
      if (object) vxNeighbour(hostNeighbours.vehicles.initPlayerSpeedScale, object);
    } else if (vxUnitViewpoint(i)) {
      bridge.viewpointStartX = tileX, bridge.viewpointStartY = tileY;
      bridge.viewpointOther = 1;
      bridge.viewpointObject = object;
    }
    // The model's first object record is laid out as a hit box: the AI's sight test reads it there.
    ModelImage* image = model >= 0 ? vxNeighbour(scene().modelOf, model) : nullptr;
    // Turret and gun go in as 0 for now; vxStoreUnitTurretParts fills them in once the actor can
    // be found.
    vxSetUnitModelPointers(i, image ? plat::arenaOffset(image->objects()) : 0, 0, 0);
    // Must precede the next call, which looks the actor up through this table. The assignment at
    // the end of the function would come too late for it.
    bridge.actorTable[i] = object;
    vxStoreUnitTurretParts(i);
    if (image) {
      for (int code : kModificationCodes)
        if (vxUnitPartCheck(i, code)) vxShowObjectsOfKind(image, code);
    }
  }
  bridge.actorTable[i] = object;
  // The actor's local data (unit index, position, looping-sound handles) belong to the scene's unit actors.
}

// Rebuilds the 64-bit mask of units that unit i can engage, as two 32-bit words: unit 37 is bit 5
// of word 1. Members of the player's platoon skip the sight test, and an aim result of 2 leaves
// the bit clear.
void engagementMask(int i) {
  uint32_t* mask = vxUnitEngageMask(i);
  mask[0] = mask[1] = 0;
  const bool platoon = vxUnitPlayerPlatoon(i) != 0;
  for (int j = 0; j < kUnitCount; ++j) {
    if (!bridge.actorCreated[j] || !bridge.actorTable[j]) continue;
    if (!vxUnitSees(i, j) && !platoon) continue;
    const int aim = vxNeighbour(hostNeighbours.vehicles.aimAtTarget, bridge.actorTable[i], actorOf(bridge.actorTable[j]));
    if (aim != 2) mask[j / 32] |= 1u << (j % 32);
  }
}

void stopLoops(int i) {
  // The four looping-sound handles live in the moving object, which the sound module stops.
  (void)i;
}

// Brings one unit's actor up to date, creating it on first need. In the destruction bytes a 1 is a
// new event; it is changed to 3 so that its effect runs once, even where a sunk or non-vehicle
// unit shows nothing.
void updateUnit(int i, int loading) {
  if (!bridge.actorCreated[i]) createActor(i);
  void* object = bridge.actorTable[i];
  int32_t ax, ay, ah;
  vxUnitAimPoint(i, &ax, &ay, &ah);
  // Three zeros mean there is no aim point, and the stored bearing is then left alone.
  if ((ax || ay || ah) && object)
    vxSetUnitAimBearing(i, vxNeighbour(hostNeighbours.vehicles.aimBearingTo, object, ax, ay, ah << 6));
  if (vxUnitViewpoint(i) && bridge.engineSoundHold == 0 && object)
    vxNeighbour(hostNeighbours.sound.updateEngineSounds, object, vxUnitSide(i));
  uint8_t* d = vxUnitDestruction(i);
  const bool vehicle = vxUnitTypeKind(i) != 10;
  if (d[0] == 1) {
    d[0] = 3;
    if (vehicle && !sunk(object)) wreckEffects(i, object, 49);
  }
  if (d[1] == 1) {
    d[1] = 3;
    if (vehicle && !sunk(object)) lowerGun(object);
  }
  // This byte is also a frame counter, so the step runs again on each update until the turret
  // flight has ended.
  if (d[2] != 0 && vehicle && !sunk(object)) vxUnitDestructionStep(i, object);
  (void)loading;
}

}  // namespace

// Copies the computed rows one by one, because an array cannot be initialised from another array.
// A row left out at the end would silently be zero.
const int32_t turretFlightTable[64][6] = {
#define ROW(r) {kFlight.rows[r][0], kFlight.rows[r][1], kFlight.rows[r][2], kFlight.rows[r][3], kFlight.rows[r][4], kFlight.rows[r][5]}
    ROW(0),  ROW(1),  ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6),  ROW(7),  ROW(8),  ROW(9),  ROW(10),
    ROW(11), ROW(12), ROW(13), ROW(14), ROW(15), ROW(16), ROW(17), ROW(18), ROW(19), ROW(20), ROW(21),
    ROW(22), ROW(23), ROW(24), ROW(25), ROW(26), ROW(27), ROW(28), ROW(29), ROW(30), ROW(31), ROW(32),
    ROW(33), ROW(34), ROW(35), ROW(36), ROW(37), ROW(38), ROW(39), ROW(40), ROW(41), ROW(42), ROW(43),
    ROW(44), ROW(45), ROW(46), ROW(47), ROW(48), ROW(49), ROW(50), ROW(51), ROW(52), ROW(53), ROW(54),
    ROW(55), ROW(56), ROW(57), ROW(58), ROW(59), ROW(60), ROW(61), ROW(62), ROW(63),
#undef ROW
};

void vxStartAllocTracer() {
  std::vector<char> dir(4096);
  // If the directory cannot be read, an empty string is passed rather than an unset buffer.
  if (!::getcwd(dir.data(), dir.size())) dir[0] = 0;
  _InitAllocTracer(dir.data());
}

void vxStopAllocTracer() { _ShutDownAllocTracer(); }

// Starts the AI and the bridge's per-unit arrays. The two texts are filled before _InitAI, while
// the sight range and the copy of the realism switches come after it, so they reflect the state it
// leaves behind.
void vxStartAI(const char* scenario, int selfTest) {
  // Cut to 63 and 255 characters and always terminated: the AI reads both as texts.
  std::memset(_mg.ScenarioName, 0, sizeof _mg.ScenarioName);
  std::memset(_mg.BriefMapFile, 0, sizeof _mg.BriefMapFile);
  std::snprintf(_mg.ScenarioName, sizeof _mg.ScenarioName, "%s", engineHost.commandLine.c_str());
  std::snprintf(_mg.BriefMapFile, sizeof _mg.BriefMapFile, "%s", engineHost.commandLine.c_str());
  _InitAI(scenario, "Global", "VXOBJ.DLL", selfTest);
  _mg.SightRange = 160;
  // A second start without a stop would otherwise leak the previous arrays; on a first start both
  // pointers are null, which vxFree accepts.
  vxFree(bridge.actorCreated);
  vxFree(bridge.actorTable);
  bridge.actorCreated = static_cast<uint8_t*>(vxAlloc(kUnitCount, ID_ACTORLOCALDATA));
  bridge.actorTable = static_cast<void**>(vxAlloc(kUnitCount * sizeof(void*), ID_ACTORLOCALDATA));
  // An allocation can fail. vxSyncUnits does nothing while either array is missing.
  if (bridge.actorCreated) std::memset(bridge.actorCreated, 0, kUnitCount);
  if (bridge.actorTable) std::memset(bridge.actorTable, 0, kUnitCount * sizeof(void*));
  std::memcpy(engineScenario.realismSettings, _mg.RealismSwitch, sizeof engineScenario.realismSettings);
  bridge.spotted = 0;
  bridge.targetingMask = 0;
}

void vxStopAI() {
  vxFree(bridge.actorCreated);
  vxFree(bridge.actorTable);
  bridge.actorCreated = nullptr;
  bridge.actorTable = nullptr;
  _ShutDownAI();
  vxPlayerUnit = -1;
  // Resets the remaining state, such as the player's vehicle and the platoon list. It must follow
  // the frees, since it would wipe the pointers they need.
  bridge = BridgeState{};
}

void vxSetSightInfo(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  _mg.ViewWindow[0] = x0;
  _mg.ViewWindow[1] = y0;
  _mg.ViewWindow[2] = x1;
  _mg.ViewWindow[3] = y1;
}

// Tells whether a unit shows the model objects of a modification code. The eight slots hold the
// modification number with bit 15 set: code 0x60 maps to 38, so a slot must equal 0x8026.
int vxUnitPartCheck(int unit, int code) {
  const int number = modificationNumber(code);
  if (number < 0) return 1;
  if (number == 0) return 0;
  for (int slot = 0; slot < 8; ++slot)
    if (vxUnitModification(unit, slot) == (number | 0x8000)) return 1;
  return 0;
}

void vxStoreUnitTurretParts(int unit) {
  ScapeActor* actor = actorOf(vxUnitMovingObject(unit));
  ActorPart* turret = partOfKind(actor, 4);
  ActorPart* gun = partOfKind(actor, 5);
  TUnit* u = vxUnitRecord(unit);
  if (!u) return;
  uint32_t model;
  // Read by byte offset and passed on as it is, so the model pointer must have been stored
  // beforehand, as createActor does. A missing turret or gun is stored as 0.
  std::memcpy(&model, reinterpret_cast<uint8_t*>(u) + 3552, 4);
  vxSetUnitModelPointers(unit, model, turret ? plat::arenaOffset(turret->object.get()) : 0,
                         gun ? plat::arenaOffset(gun->object.get()) : 0);
}

// Advances the wreck by one frame. A 1 triggers the effects and becomes 3; after that the upper
// six bits are the row of the flight table, so the byte runs 3, 7, 11 and so on. At 251 row 62 is
// applied and 255 is stored, which ends the flight; row 63 holds the same values as row 62.
void vxUnitDestructionStep(int unit, void* movingObject) {
  uint8_t* d = vxUnitDestruction(unit);
  if (!d) return;
  const int c = d[2];
  if (c == 1) {
    // The view changes once; the flag stays set until vxReloadUnitModel clears it.
    if (unit == vxPlayerUnit && !bridge.knockedOutView) {
      vxNeighbour(scene().changeView, 0, 5, 2);
      bridge.knockedOutView = 1;
    }
    d[2] = 3;
    if (vxUnitTypeKind(unit) != 10) wreckEffects(unit, movingObject, 46);
    return;
  }
  if (c < 3 || c == 255) return;
  const int step = c >> 2;
  if (ActorPart* turret = partOfKind(actorOf(movingObject), 4)) {
    const int32_t* row = turretFlightTable[step];
    // Adding the unit's own turret angle makes the flight start from the direction in which the
    // turret was pointing.
    vxSetPartTransform(turret, row[0], row[1], row[2], row[3], row[4], row[5] + vxUnitTurretAngle(unit));
  }
  d[2] = static_cast<uint8_t>(((step + 1) << 2) + 3);
}

// Restores a unit's model from disk: a new copy is loaded, its geometry is copied into the actor's
// existing model, and the copy is freed. If loading fails, nothing is changed.
void vxReloadUnitModel(int unit) {
  std::string file, fallback;
  modelFileNames(unit, &file, &fallback);
  ModelImage* fresh = vxNeighbour(scene().loadModelWithFallback, file.c_str(), fallback.c_str());
  if (!fresh) return;
  bridge.knockedOutView = 0;
  ScapeActor* actor = actorOf(vxUnitMovingObject(unit));
  // Undoes the offsets of the turret flight but keeps the current turret angle.
  if (ActorPart* turret = partOfKind(actor, 4)) vxSetPartTransform(turret, 0, 0, 0, 0, 0, vxUnitTurretAngle(unit));
  if (actor && actor->model) {
    vxCopyModelGeometry(actor->model.get(), fresh);
    vxFinalObjectTexture(actor->model.get());
  }
  vxFreeModel(fresh);
  // The actor's three motion values belong to the scene's unit actors.
}

// Decides on the two warning reports for the player, looking at units in state 1 on the other
// side. Does nothing while there is no valid player unit.
void vxUpdateSpottedState() {
  const int player = vxPlayerUnit;
  if (player < 0 || player >= kUnitCount) return;
  const int side = vxUnitSide(player);
  bool seen = false, spotted = false;
  uint64_t targeting = 0;
  for (int j = 0; j < kUnitCount; ++j) {
    if (vxUnitState(j) != 1 || vxUnitSide(j) == side) continue;
    if (vxUnitSpotted(player, j)) seen = true;
    if (vxUnitSpotted(j, player)) spotted = true;
    // The 64-bit constant matters: unit numbers reach 63, beyond what a 32-bit shift can hold.
    if (vxUnitTargetSlot(j, 0) == player || vxUnitTargetSlot(j, 1) == player) targeting |= 1ull << j;
  }
  // While the player has spotted an enemy himself, the stored state is frozen, so report 2 sounds
  // only for a newly spotted player who sees no enemy.
  if (!seen && spotted != (bridge.spotted != 0)) {
    bridge.spotted = spotted ? 1 : 0;
    if (spotted) vxNeighbour(hostNeighbours.sound.playReport, 2);
  }
  // Reacts to newly set bits: with 0b0010 before and 0b0110 now, the remainder 0b0100 triggers
  // report 0. A unit that stops targeting and starts again counts as new.
  if (targeting & ~bridge.targetingMask) vxNeighbour(hostNeighbours.sound.playReport, 0);
  bridge.targetingMask = targeting;
}

// Runs one frame of the bridge: timers, the AI step, the spotting reports, then the units in
// order. The AI runs first so that the actors follow this frame's unit states.
void vxSyncUnits(int loading) {
  if (!bridge.actorTable || !bridge.actorCreated) return;
  vxNeighbour(hostNeighbours.sound.countTimerDown);
  if (bridge.engineSoundHold > 0) --bridge.engineSoundHold;
  // The view array's tile rectangle goes to the AI through the scene code (vxSendViewRect).
  _MainLoopAI(0);
  vxUpdateSpottedState();
  // The window moves by eight units a call and returns to 0 at 64, so a unit outside the player's
  // platoon gets its mask rebuilt once in eight calls. This spreads the costly aim tests.
  bridge.rotationStart += 8;
  if (bridge.rotationStart >= 64) bridge.rotationStart = 0;
  for (int i = 0; i < kUnitCount; ++i) {
    if (loading) vxLoadingProgress(200 + i);
    TUnit* u = vxUnitRecord(i);
    if (!u) break;
    // State 8 asks for a fresh model. It becomes 1 here, so the tests further down treat the unit
    // as active in the same frame.
    if (u->State == 8) {
      u->State = 1;
      vxReloadUnitModel(i);
    }
    const bool inWindow = i >= bridge.rotationStart && i < bridge.rotationStart + 8;
    if (u->State == 1 && !loading && bridge.actorCreated[i] && bridge.actorTable[i] &&
        (inWindow || vxUnitPlayerPlatoon(i)))
      engagementMask(i);
    if (keepsActor(u->State)) {
      if (u->Type) updateUnit(i, loading);
    } else if (bridge.actorCreated[i]) {
      stopLoops(i);
      // Clearing the flag makes updateUnit build a new actor if the unit later returns to a kept
      // state.
      bridge.actorCreated[i] = 0;
    }
  }
}

void vxPlaceUnitActors() {
  if (!bridge.actorTable) return;
  for (int i = 0; i < kUnitCount; ++i) {
    if (!keepsActor(vxUnitState(i)) || !bridge.actorTable[i]) continue;
    ScapeActor* a = actorOf(bridge.actorTable[i]);
    if (!a || !a->model) continue;
    int cf = 0, cg = 0, anim = 0;
    Face* lf[kMaxTrackFaces];
    Face* lg[kMaxTrackFaces];
    vxCollectTrackFaces(a->model.get(), &cf, lf, &cg, lg, &anim);
    // Both track-animation phases live in the actor's local data of the scene's unit actors.
  }
}

// Returns null for a unit number out of range and while no table exists, so it can be called
// before vxStartAI.
void* vxUnitMovingObject(int unit) {
  return bridge.actorTable && unit >= 0 && unit < kUnitCount ? bridge.actorTable[unit] : nullptr;
}

int vxActorCreated(int unit) {
  return bridge.actorCreated && unit >= 0 && unit < kUnitCount ? bridge.actorCreated[unit] : 0;
}

int vxWriteVideoData(int32_t length, void* buffer) {
  using VideoData = int (*)(int32_t*, void*);
  // Looked up by name at each call; a missing function is reported as 0.
  auto videoData = vxAIFunction<VideoData>("_VideoData");
  if (!videoData) return 0;  // the AI's replay recording has not landed
  // Passes the address of the local parameter, so a length changed by the AI does not reach the
  // caller. vxReadVideoData hands on the caller's own pointer instead.
  return videoData(&length, buffer);
}

int vxReadVideoData(int32_t* length, void* buffer) {
  using VideoData = int (*)(int32_t*, void*);
  auto videoData = vxAIFunction<VideoData>("_VideoData");
  if (!videoData) {
    *length = 0;
    return 0;
  }
  return videoData(length, buffer);
}
